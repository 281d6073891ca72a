// The main window: caption "Quelvarn", outer frame 474 x 380 at (205, 8),
// sizeable, with the key handlers and the resize handler bound to it.
#pragma once

#include "platform/Platform.h"

namespace Tavrix_f {

class TForm1 : public Platform::TForm {
 public:
  TForm1();
  void FormResize(Platform::TForm* Sender);
};

// The one main window; null until the application creates it.
extern TForm1* Form1;

}  // namespace Tavrix_f
