// Fixed-size tables indexed from 1, as the scene's state is laid out: entry i
// of every room table belongs to triangle i, texture slot k is entry k.
#pragma once

#include <cassert>
#include <cstddef>

namespace Tavrix_f {

template <class T, int N>
struct OneBased {
  T items[N]{};

  T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return items[i - 1];
  }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return items[i - 1];
  }
  static constexpr int Count() { return N; }
  // Every entry back to its zero value.
  void Clear() {
    for (T& item : items) item = T{};
  }
};

}  // namespace Tavrix_f
