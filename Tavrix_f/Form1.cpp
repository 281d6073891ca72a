/*
 * Sets up the main window and, on a resize, makes the context current before SetProjection, whose
 * GL calls need it, then draws a frame and releases it.
 */
#include "Tavrix_f/Form1.h"

#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Keys.h"

namespace Tavrix_f {

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  Left = 205;
  Top = 8;
  Width = 474;
  Height = 380;
  Caption = "Quelvarn";
  OnKeyDown = FormKeyDown;
  OnKeyUp = FormKeyUp;
  OnKeyPress = FormKeyPress;
  OnResize = [this](Platform::TForm* sender) { FormResize(sender); };
}

void TForm1::FormResize(Platform::TForm*) {
  MakeContextCurrent();
  SetProjection();
  DrawScene();  // one extra frame, with its simulation steps
  ReleaseContext();
}

}  // namespace Tavrix_f
