// FloatText: the two float formats of the trace's output, written the way
// std::to_chars writes them: the shortest form that reads back as the same
// float (the rows), and a fixed form with one decimal (the picture).
//
// Where the standard library has no floating-point to_chars (libc++ before
// version 17, as in the wasm toolchain), the same text is made from printf's
// correctly rounded digits instead; the *ByPrintf functions are that path,
// built everywhere so that the native tests hold it against to_chars.
//
// Each function writes into [first, last) without a terminating zero and
// returns the end of what it wrote; 32 bytes always suffice for the
// shortest form, 512 for the fixed form of any double.
#pragma once

namespace Tavrix_f {

char* ShortestFloat(char* first, char* last, float v);
char* FixedOneDecimal(char* first, char* last, double v);

char* ShortestFloatByPrintf(char* first, char* last, float v);
char* FixedOneDecimalByPrintf(char* first, char* last, double v);

}  // namespace Tavrix_f
