#include "Tavrix_f/Views.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Session.h"
#include "Tavrix_f/ViewLayout.h"

namespace Tavrix_f {

using ZentorMath::TVector;

bool MapShown = false;
bool ContactsShown = false;
bool HudShown = false;
std::string PacingInForce = "as fast as possible";

namespace {

constexpr char kStartPacing[] = "as fast as possible";

// What the views keep of one frame.
struct TFrameNote {
  std::uint64_t Frame = 0;           // 0: nothing kept here
  TVector Ball{};                    // its centre after the frame's step
  std::uint32_t BallTriangles = 0;   // bit i: a segment crossed triangle i
  std::uint32_t ViewerTriangles = 0; // bit i: a probe touched triangle i
  unsigned ViewerProbes = 0;         // bit 0 x, 1 y, 2 z: probes that touched
  bool PushRefused = false;
  bool StepRefused = false;
  TVector Viewer{};                  // where a refused step or push left it
  int BounceTriangle = 0;            // 0: no bounce
  TVector BounceCentre{};            // the ball's centre at the bounce
  TVector Contact{};                 // where the crossing segment meets the plane
  TVector DirBefore{}, DirAfter{};
};

// The ring: frame f's note at index f % kViewFrames.
std::array<TFrameNote, kViewFrames> ring;

// The note of the frame running now, emptied when it held an older frame.
TFrameNote& Current() {
  const std::uint64_t frame = FramesRun + 1;
  TFrameNote& note = ring[frame % kViewFrames];
  if (note.Frame != frame) note = TFrameNote{frame};
  return note;
}

// Frame f's note, or null when the ring no longer holds it.
const TFrameNote* Kept(std::uint64_t frame) {
  if (frame == 0) return nullptr;
  const TFrameNote& note = ring[frame % kViewFrames];
  return note.Frame == frame ? &note : nullptr;
}

// Calls f for each kept note of the last `frames` frames up to this one,
// oldest first.
template <class F>
void ForLastFrames(int frames, F f) {
  const std::uint64_t now = FramesRun + 1;
  const std::uint64_t first = now > std::uint64_t(frames) ? now - frames + 1 : 1;
  for (std::uint64_t frame = first; frame <= now; ++frame)
    if (const TFrameNote* note = Kept(frame)) f(*note);
}

struct TColour {
  float r, g, b;
};
constexpr TColour Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }
void SetColour(TColour c) { glColor3f(c.r, c.g, c.b); }

// The top view's colours are those of the trace's SVG picture.
constexpr TColour kPaper = Rgb(255, 255, 255);
constexpr TColour kFloor = Rgb(0xef, 0xe9, 0xdc);
constexpr TColour kWall = Rgb(0x3b, 0x3b, 0x3b);
constexpr TColour kPillar = Rgb(0x8c, 0x5a, 0x2b);
// The pillar's face over the floor, as the SVG's 35 % fill shows it.
constexpr TColour kPillarFill = Rgb(0xcc, 0xb7, 0x9e);
constexpr TColour kBallPath = Rgb(0x1f, 0x66, 0xc9);
constexpr TColour kWallBounce = Rgb(0xd6, 0x27, 0x28);
constexpr TColour kFloorBounce = Rgb(0x7b, 0x3f, 0xb5);
constexpr TColour kViewer = Rgb(0x1b, 0x9e, 0x3a);
constexpr TColour kRefused = Rgb(0xff, 0x7f, 0x0e);
constexpr TColour kFrame = Rgb(0xbb, 0xbb, 0xbb);
// The contacts in the 3-D view.
constexpr TColour kBallContact = Rgb(255, 0, 255);
constexpr TColour kViewerContact = Rgb(0, 255, 255);
constexpr TColour kNormalArrow = Rgb(255, 128, 0);
constexpr TColour kBeforeArrow = Rgb(64, 160, 255);
constexpr TColour kAfterArrow = Rgb(0, 255, 0);
// The heads-up line.
constexpr TColour kText = Rgb(255, 255, 255);  // on a black backing

constexpr int kLastOuterWall = 12;  // 1..12 the room's shell, then the pillar
constexpr float kArrowLength = 3;   // world units

bool FloorOrCeiling(int i) { return WallNormal[i].y != 0; }

void Vertex(TVector v) { glVertex3f(v.x, v.y, v.z); }
// A point of the top view: world x and z.
void MapVertex(double x, double z) { glVertex3f(float(x), float(z), 0); }

TVector Along(TVector p, TVector d, float length) {
  return {p.x + d.x * length, p.y + d.y * length, p.z + d.z * length};
}

// --- The contacts ------------------------------------------------------

// The contacts are lines, all in one batch (a software GL pays for each
// batch far more than for its vertices); each helper draws inside
// glBegin(GL_LINES).
void OutlineTriangles(std::uint32_t triangles, TColour colour) {
  SetColour(colour);
  for (int i = 1; i <= WallCount; ++i) {
    if (!(triangles & (1u << i))) continue;
    for (const auto& [a, b] : {std::pair{&WallA[i], &WallB[i]}, {&WallB[i], &WallC[i]}, {&WallC[i], &WallA[i]}}) {
      Vertex(*a);
      Vertex(*b);
    }
  }
}

// An arrow from `from` along the unit direction d, its head two short
// strokes back from the tip.
void Arrow(TVector from, TVector d, TColour colour) {
  const TVector tip = Along(from, d, kArrowLength);
  // A direction across the arrow, for its head.
  TVector across = std::fabs(d.y) < 0.9f ? TVector{d.z, 0, -d.x} : TVector{0, -d.z, d.y};
  across = ZentorMath::Normalize(across);
  const float back = kArrowLength * 0.25f, wide = kArrowLength * 0.12f;
  SetColour(colour);
  Vertex(from);
  Vertex(tip);
  Vertex(tip);
  Vertex(Along(Along(tip, d, -back), across, wide));
  Vertex(tip);
  Vertex(Along(Along(tip, d, -back), across, -wide));
}

void DrawContacts() {
  std::uint32_t ball = 0, viewer = 0;
  ForLastFrames(kOutlineFrames, [&](const TFrameNote& n) {
    ball |= n.BallTriangles;
    viewer |= n.ViewerTriangles;
  });
  glBegin(GL_LINES);
  OutlineTriangles(viewer, kViewerContact);
  OutlineTriangles(ball, kBallContact);
  ForLastFrames(kArrowFrames, [](const TFrameNote& n) {
    if (n.BounceTriangle == 0) return;
    // The ball came in along DirBefore to the contact point, the normal
    // stands there, and the ball leaves along DirAfter.
    Arrow(Along(n.Contact, n.DirBefore, -kArrowLength), n.DirBefore, kBeforeArrow);
    Arrow(n.Contact, WallNormal[n.BounceTriangle], kNormalArrow);
    Arrow(n.Contact, n.DirAfter, kAfterArrow);
  });
  glEnd();
}

// --- The top view ------------------------------------------------------

TMapWorld RoomFromAbove() {
  TMapWorld w{WallA[1].x, WallA[1].x, WallA[1].z, WallA[1].z};
  for (int i = 1; i <= WallCount; ++i)
    for (const TVector* v : {&WallA[i], &WallB[i], &WallC[i]}) {
      w.MinX = std::min(w.MinX, v->x);
      w.MaxX = std::max(w.MaxX, v->x);
      w.MinZ = std::min(w.MinZ, v->z);
      w.MaxZ = std::max(w.MaxZ, v->z);
    }
  return w;
}

struct TPoint {
  double x, z;
};

// The distinct corners of triangles first..last seen from above, in order
// around their middle: the outline of the room's walls or of the pillar.
std::vector<TPoint> CornersAround(int first, int last) {
  std::vector<TPoint> corners;
  for (int i = first; i <= last; ++i)
    for (const TVector* v : {&WallA[i], &WallB[i], &WallC[i]}) {
      const TPoint p{v->x, v->z};
      if (std::none_of(corners.begin(), corners.end(), [p](TPoint q) { return q.x == p.x && q.z == p.z; }))
        corners.push_back(p);
    }
  double mx = 0, mz = 0;
  for (TPoint p : corners) {
    mx += p.x / double(corners.size());
    mz += p.z / double(corners.size());
  }
  std::sort(corners.begin(), corners.end(), [mx, mz](TPoint a, TPoint b) {
    return std::atan2(a.z - mz, a.x - mx) < std::atan2(b.z - mz, b.x - mx);
  });
  return corners;
}

// The top view's shapes go into a few batches of one kind each (filled
// triangles, lines of one width), drawn in layers: a software GL pays for
// every batch far more than for its vertices.

// A convex polygon as triangles, inside glBegin(GL_TRIANGLES).
void Fan(const std::vector<TPoint>& corners, TColour colour) {
  SetColour(colour);
  for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
    MapVertex(corners[0].x, corners[0].z);
    MapVertex(corners[k].x, corners[k].z);
    MapVertex(corners[k + 1].x, corners[k + 1].z);
  }
}

// A disc, diamond or square of radius r (world units) at (x, z).
std::vector<TPoint> DiscAt(double x, double z, double r) {
  std::vector<TPoint> points;
  for (int k = 0; k < 16; ++k) {
    const double a = k * 3.14159265358979323846 / 8;
    points.push_back({x + r * std::cos(a), z + r * std::sin(a)});
  }
  return points;
}
std::vector<TPoint> DiamondAt(double x, double z, double r) { return {{x, z - r}, {x + r, z}, {x, z + r}, {x - r, z}}; }
std::vector<TPoint> SquareAt(double x, double z, double r) {
  return {{x - r, z - r}, {x + r, z - r}, {x + r, z + r}, {x - r, z + r}};
}

// A line from a to b, inside glBegin(GL_LINES).
void Segment(double ax, double az, double bx, double bz) {
  MapVertex(ax, az);
  MapVertex(bx, bz);
}

void DrawMap(const TMapLayout& map) {
  glViewport(map.X, MapViewportY(map, Form1->ClientHeight()), map.Width, map.Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // x to the right, z downwards.
  glOrtho(map.MinX, map.MaxX, map.MaxZ, map.MinZ, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const double pixel = (double(map.MaxX) - map.MinX) / map.Width;  // world units

  glBegin(GL_TRIANGLES);
  Fan(SquareAt((map.MinX + map.MaxX) / 2.0, (map.MinZ + map.MaxZ) / 2.0, (map.MaxX - map.MinX) / 2.0 + pixel), kPaper);
  Fan(CornersAround(1, kLastOuterWall), kFloor);
  Fan(CornersAround(kLastOuterWall + 1, WallCount), kPillarFill);
  glEnd();

  glLineWidth(3);
  glBegin(GL_LINES);
  for (int i = 1; i <= WallCount; ++i) {
    if (FloorOrCeiling(i)) continue;
    SetColour(i <= kLastOuterWall ? kWall : kPillar);
    // The vertical triangle's two points farthest apart from above.
    const TVector* v[3] = {&WallA[i], &WallB[i], &WallC[i]};
    int a = 0, b = 1;
    double best = -1;
    for (int j = 0; j < 3; ++j)
      for (int k = j + 1; k < 3; ++k) {
        const double d = std::hypot(double(v[j]->x) - v[k]->x, double(v[j]->z) - v[k]->z);
        if (d > best) best = d, a = j, b = k;
      }
    Segment(v[a]->x, v[a]->z, v[b]->x, v[b]->z);
  }
  glEnd();

  // The viewer's heading h looks along (-sin h, -cos h) in x and z; the
  // field of view's edges lie half the horizontal angle to either side.
  const double rad = double(CamRot.y) * 3.14159265358979323846 / 180;
  const double aspect = double(Form1->ClientWidth()) / Form1->ClientHeight();
  const double half = std::atan(std::tan(double(FieldOfView) * 3.14159265358979323846 / 360) * aspect);
  const double reach = 60 * pixel;
  const double dx = -std::sin(rad), dz = -std::cos(rad), arrow = 14 * pixel, head = 5 * pixel;
  const TVector ball = BallCentre();

  glLineWidth(1);
  glBegin(GL_LINES);
  SetColour(kFrame);
  const double in = pixel / 2, x0 = map.MinX + in, x1 = map.MaxX - in, z0 = map.MinZ + in, z1 = map.MaxZ - in;
  Segment(x0, z0, x1, z0);
  Segment(x1, z0, x1, z1);
  Segment(x1, z1, x0, z1);
  Segment(x0, z1, x0, z0);
  // The ball flies straight between bounces: its path is the line through
  // its oldest place kept, the places of its bounces and where it is now.
  SetColour(kBallPath);
  bool first = true;
  TVector from{};
  ForLastFrames(kViewFrames, [&](const TFrameNote& n) {
    if (first) {
      from = n.Ball;
      first = false;
    } else if (n.BounceTriangle != 0) {
      Segment(from.x, from.z, n.BounceCentre.x, n.BounceCentre.z);
      from = n.BounceCentre;
    }
  });
  if (!first) Segment(from.x, from.z, ball.x, ball.z);
  SetColour(kRefused);
  ForLastFrames(kViewFrames, [&](const TFrameNote& n) {
    if (!n.StepRefused && !n.PushRefused) return;
    const double r = 3 * pixel;
    Segment(n.Viewer.x - r, n.Viewer.z - r, n.Viewer.x + r, n.Viewer.z + r);
    Segment(n.Viewer.x - r, n.Viewer.z + r, n.Viewer.x + r, n.Viewer.z - r);
  });
  SetColour(kViewer);
  for (double side : {-half, half})
    Segment(CamPos.x, CamPos.z, CamPos.x - std::sin(rad + side) * reach, CamPos.z - std::cos(rad + side) * reach);
  glEnd();

  glBegin(GL_TRIANGLES);
  ForLastFrames(kViewFrames, [&](const TFrameNote& n) {
    if (n.BounceTriangle == 0) return;
    if (FloorOrCeiling(n.BounceTriangle))
      Fan(DiamondAt(n.BounceCentre.x, n.BounceCentre.z, 3 * pixel), kFloorBounce);
    else
      Fan(DiscAt(n.BounceCentre.x, n.BounceCentre.z, 2.5 * pixel), kWallBounce);
  });
  glEnd();

  glLineWidth(2);
  glBegin(GL_LINES);
  SetColour(kViewer);
  Segment(CamPos.x, CamPos.z, CamPos.x + dx * arrow, CamPos.z + dz * arrow);
  glEnd();
  glLineWidth(1);

  glBegin(GL_TRIANGLES);
  Fan({{CamPos.x + dx * (arrow + head), CamPos.z + dz * (arrow + head)},
       {CamPos.x + dx * arrow - dz * head, CamPos.z + dz * arrow + dx * head},
       {CamPos.x + dx * arrow + dz * head, CamPos.z + dz * arrow - dx * head}},
      kViewer);
  Fan(SquareAt(CamPos.x, CamPos.z, 4 * pixel), kViewer);
  Fan(DiscAt(ball.x, ball.z, 3.5 * pixel), kBallPath);
  glEnd();
}

// --- The heads-up line -------------------------------------------------

// Frames counted over each second of the window's steady clock.
using Clock = std::chrono::steady_clock;
Clock::time_point secondStart{};
int framesThisSecond = 0;
int framesPerSecond = -1;  // -1: not a whole second yet
// The text is drawn as one texture, the quads' pixels set on the CPU: a GL
// quad of its own for each of the text's many tiny quads costs a software
// GL several times the whole text's pixels. Texel (i, j) is window pixel
// (i, j), row 0 at the top; the storage lasts from frame to frame.
constexpr int kHudTextureWidth = 512, kHudTextureHeight = 128;
std::vector<TTextVertex> hudQuads;
std::vector<unsigned char> hudPixels;
GLuint hudTexture = 0;  // made in the first frame that shows the text

// Sets the pixels whose centres the quad covers, as GL fills a quad.
void FillQuad(const TTextVertex* q) {
  const float minX = std::min(q[0].X, q[2].X), maxX = std::max(q[0].X, q[2].X);
  const float minY = std::min(q[0].Y, q[2].Y), maxY = std::max(q[0].Y, q[2].Y);
  const int x0 = std::max(0, int(std::floor(minX + 0.5f))), x1 = std::min(kHudTextureWidth, int(std::ceil(maxX - 0.5f)));
  const int y0 = std::max(0, int(std::floor(minY + 0.5f))), y1 = std::min(kHudTextureHeight, int(std::ceil(maxY - 0.5f)));
  for (int y = y0; y < y1; ++y)
    std::fill(hudPixels.begin() + std::ptrdiff_t(y) * kHudTextureWidth + x0,
              hudPixels.begin() + std::ptrdiff_t(y) * kHudTextureWidth + std::max(x0, x1), 255);
}

void CountFrame() {
  const Clock::time_point now = Clock::now();
  if (secondStart == Clock::time_point{}) secondStart = now;
  ++framesThisSecond;
  const double elapsed = std::chrono::duration<double>(now - secondStart).count();
  if (elapsed >= 1) {
    framesPerSecond = int(std::lround(framesThisSecond / elapsed));
    framesThisSecond = 0;
    secondStart = now;
  }
}

std::string Format(const char* format, auto... values) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, values...);
  return buf;
}

std::string TriangleList(std::uint32_t triangles) {
  std::string list;
  for (int i = 1; i <= WallCount; ++i)
    // Appends, not "..." + string: GCC 12's -O3 takes that for an
    // overlapping copy (-Wrestrict, a false alarm).
    if (triangles & (1u << i)) list.append(list.empty() ? "" : " ").append(std::to_string(i));
  return list.empty() ? "nothing" : list;
}

std::vector<std::string> HudLines() {
  static TFrameNote none;
  const TFrameNote* now = Kept(FramesRun + 1);
  if (!now) now = &none;
  const TVector ball = BallCentre();
  std::vector<std::string> lines;
  lines.push_back(Format("frame %llu", static_cast<unsigned long long>(FramesRun + 1)));
  lines.push_back((framesPerSecond < 0 ? std::string("measuring frames/s") : Format("%d frames/s", framesPerSecond)) +
                  ", " + PacingInForce);
  lines.push_back(Format("ball %.2f %.2f %.2f  dir %.3f %.3f %.3f  speed %.2f", ball.x, ball.y, ball.z, BallDir.x,
                         BallDir.y, BallDir.z, BallSpeed));
  lines.push_back(std::string(BallArmed ? "armed" : "disarmed") + ", touches " + TriangleList(now->BallTriangles) +
                  (now->BounceTriangle ? std::string(", bounced off ").append(std::to_string(now->BounceTriangle)) : ""));
  lines.push_back(Format("viewer %.2f %.2f %.2f  heading %.1f  pitch %.1f", CamPos.x, CamPos.y, CamPos.z, CamRot.y,
                         CamRot.x));
  std::string probes;
  for (int k = 0; k < 3; ++k)
    if (now->ViewerProbes & (1u << k)) probes += std::string(probes.empty() ? "" : " ") + "xyz"[k];
  lines.push_back((probes.empty() ? std::string("no probe pushed") : "pushed by probes " + probes) +
                  (now->PushRefused ? ", a push refused" : "") + (now->StepRefused ? ", step refused" : ""));
  lines.push_back("arrows walk, Home/End look, PgUp/PgDn rise, L/S ball, M C H views");
  return lines;
}

void DrawHud(const std::vector<TTextLine>& lines, int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);  // window pixels, y downwards
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The text on its backing: luminance 255 for the letters, 0 around them.
  hudQuads.clear();
  for (const TTextLine& l : lines) AppendTextQuads(l, hudQuads);
  hudPixels.assign(std::size_t(kHudTextureWidth) * kHudTextureHeight, 0);
  for (std::size_t q = 0; q + 3 < hudQuads.size(); q += 4) FillQuad(&hudQuads[q]);
  if (hudTexture == 0) {
    glGenTextures(1, &hudTexture);
    glBindTexture(GL_TEXTURE_2D, hudTexture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  glBindTexture(GL_TEXTURE_2D, hudTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, kHudTextureWidth, kHudTextureHeight, 0, GL_LUMINANCE,
               GL_UNSIGNED_BYTE, hudPixels.data());
  // The backing's box, at most the texture's; white times the texel.
  const TPixelBox backing = HudBacking(lines);
  const int left = backing.Left, top = backing.Top;
  const int boxRight = std::min(backing.Right, kHudTextureWidth);
  const int boxBottom = std::min(backing.Bottom, kHudTextureHeight);
  const auto corner = [](int x, int y) {
    glTexCoord2f(float(x) / kHudTextureWidth, float(y) / kHudTextureHeight);
    glVertex3f(float(x), float(y), 0);
  };
  SetColour(kText);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  corner(left, top);
  corner(boxRight, top);
  corner(boxRight, boxBottom);
  corner(left, boxBottom);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

bool IsViewCharacter(char c) {
  switch (c) {
    case 'M': case 'm': case 'C': case 'c': case 'H': case 'h': return true;
    default: return false;
  }
}

bool ToggleView(char c) {
  switch (c) {
    case 'M': case 'm': MapShown = !MapShown; return true;
    case 'C': case 'c': ContactsShown = !ContactsShown; return true;
    case 'H': case 'h':
      HudShown = !HudShown;
      // A rate is measured afresh from the moment the line appears.
      secondStart = {};
      framesThisSecond = 0;
      framesPerSecond = -1;
      return true;
    default: return false;
  }
}

void NoteBallContact(int triangle) { Current().BallTriangles |= 1u << triangle; }

void NoteBounce(int triangle, TVector dirBefore, TVector P, TVector Q) {
  TFrameNote& n = Current();
  n.BounceTriangle = triangle;
  n.BounceCentre = BallCentre();
  n.Contact = ZentorMath::PlaneIntersection(WallNormal[triangle], P, Q, WallDistance[triangle]);
  n.DirBefore = dirBefore;
  n.DirAfter = BallDir;
}

void NoteViewerContact(int triangle, unsigned probes, bool pushed) {
  TFrameNote& n = Current();
  n.ViewerTriangles |= 1u << triangle;
  n.ViewerProbes |= probes;
  if (!pushed) {
    n.PushRefused = true;
    n.Viewer = CamPos;
  }
}

void NoteRefusedStep() {
  TFrameNote& n = Current();
  n.StepRefused = true;
  n.Viewer = CamPos;
}

void NoteBallStep() { Current().Ball = BallCentre(); }

void DrawViews() {
  if (!MapShown && !ContactsShown && !HudShown) return;
  const int width = Form1 ? Form1->ClientWidth() : 0, height = Form1 ? Form1->ClientHeight() : 0;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  // The contacts in the frame's own view, before the views that replace it.
  if (ContactsShown) DrawContacts();
  if ((MapShown || HudShown) && width > 0 && height > 0) {
    // The heads-up line's text first: the top view keeps clear of it.
    std::vector<TTextLine> hud;
    if (HudShown) {
      CountFrame();
      hud = HudLayout(HudLines());
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    if (MapShown) {
      const TMapLayout map = MapLayout(width, height, RoomFromAbove(), HudShown ? HudBacking(hud).Bottom : 0);
      if (map.Width > 0) DrawMap(map);
    }
    if (HudShown) DrawHud(hud, width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  glEnable(GL_DEPTH_TEST);
}

void ResetViews() {
  MapShown = ContactsShown = HudShown = false;
  PacingInForce = kStartPacing;
  ring.fill(TFrameNote{});
  secondStart = {};
  framesThisSecond = 0;
  framesPerSecond = -1;
  hudQuads = {};
  hudPixels = {};
  hudTexture = 0;  // the context it was made in goes with the program
}

}  // namespace Tavrix_f
