// The three views that show the collision at work, each off until its
// character (M, C, H, either case) or its option turns it on:
//
// - the top view (M, --map): the room from above in the window's
//   bottom-right corner (below the heads-up line's rows when both are on in
//   a low window), with the ball's path, its bounces, the viewer with its
//   heading and field of view, and the refused steps and pushes of the last
//   kViewFrames frames;
// - the contacts (C, --contacts): in the 3-D view, the triangles that the
//   ball's segments and the viewer's probes touched in the last
//   kOutlineFrames frames outlined in two colours, and at each bounce of
//   the last kArrowFrames frames the triangle's normal at the contact point
//   and the ball's direction before and after as arrows;
// - the heads-up line (H, --hud): the frame, the frame rate and pacing, the
//   ball and the viewer, and the keys, as text in the top-left corner.
//
// The views only read the scene; nothing they do changes a row. What they
// show of past frames lives in one ring of their own, kViewFrames frames
// long, which the frame's collision and motion routines fill through the
// Note calls as they run (on the window's thread, headless tools too).
// DrawViews runs after the frame's own drawing, inside its GL bracket,
// before the flush; with every view off it makes no GL call at all.
#pragma once

#include <cstdint>
#include <string>

#include "ZentorMath/ZentorMath.h"

namespace Tavrix_f {

constexpr int kViewFrames = 600;    // the top view's history
constexpr int kOutlineFrames = 30;  // how long a contact stays outlined
constexpr int kArrowFrames = 60;    // how long a bounce's arrows stay

extern bool MapShown;       // M
extern bool ContactsShown;  // C
extern bool HudShown;       // H
// How the frames are paced, as the heads-up line names it; the command line
// sets it ("as fast as possible" until then).
extern std::string PacingInForce;

// The character handler's part: true when c is one of the views' characters
// (and the view has been switched).
bool ToggleView(char c);
bool IsViewCharacter(char c);

// Called by the frame's routines while the frame runs (frame FramesRun + 1).
void NoteBallContact(int triangle);  // a ball segment crossed it
// The ball bounced off triangle: its direction was dirBefore, the bounce
// found the segment P-Q across the triangle.
void NoteBounce(int triangle, ZentorMath::TVector dirBefore, ZentorMath::TVector P, ZentorMath::TVector Q);
// Probes (bit 0 x, 1 y, 2 z) touched the triangle; pushed false when the
// push was refused.
void NoteViewerContact(int triangle, unsigned probes, bool pushed);
void NoteRefusedStep();  // the walk of this frame was not taken
void NoteBallStep();     // the ball has made this frame's step

// The views that are on, drawn over the frame; RenderContext current.
void DrawViews();

// Every view off, the ring empty, the pacing's name at its start.
void ResetViews();

}  // namespace Tavrix_f
