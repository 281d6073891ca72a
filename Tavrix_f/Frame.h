// The GL context of the main window and the composition of one frame.
//
// Every piece of GL work here brackets itself: it makes RenderContext current
// on the window first and releases it at its end. A frame interleaves the
// simulation with the drawing in one fixed order (ComposeFrame); with no
// context current the GL calls draw nothing and the simulation still runs,
// which is how the headless tools replay frames.
#pragma once

#include "platform/Platform.h"

namespace Tavrix_f {

// Null until InitGL creates it; deleted at shutdown.
extern Platform::TGLContext RenderContext;

// Pixel format, context, initial GL state, textures and light.
void InitGL();
void SetupPixelFormat(Platform::TDeviceContext dc);
void SetupLighting();
// Projection and viewport for the window's client size; context current.
void SetProjection();
// One whole frame of the session (RunFrame): context, DrawFrame, release.
void DrawScene();
// The frame's work inside its bracket: clear, ComposeFrame, the views that
// are on (DrawViews), flush, swap.
// The context must be current.
void DrawFrame();
// The swap interval of RenderContext (1: swaps wait for the display's
// vertical blank); false when the display cannot do it.
bool SetSwapInterval(int interval);
// The camera's move and the view transform, then the wall pass with the
// ball's and the camera's collisions, the ball's step and its drawing.
void ComposeFrame();
void ApplyCamera();
void DrawWalls();

// RenderContext made current on the main window, and released.
void MakeContextCurrent();
void ReleaseContext();

}  // namespace Tavrix_f
