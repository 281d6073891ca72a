// What the program's window must show: the room as GL draws it for a camera
// pose, computed independently of the program by casting one ray per pixel.
//
// It follows GL's rules for the program's set-up: gluPerspective with the
// program's angle of view and near plane, a viewport of the whole client
// area, pixel centres at half-integers, the modelview Rx(-pitch) Ry(-heading)
// T(-position), and light 0 one unit behind the eye (eye position (0, 0, 1)),
// so that a vertex gets 0.18 + 0.8 * max(0, N.L) with N the reversed wall
// normal and L the unit vector from the vertex to the light. Smooth shading
// blends the three vertex values with perspective-correct weights, which at a
// pixel are the barycentric weights of the point its ray hits. GL_MODULATE
// multiplies by the texture's colour; the tests use one-colour images.
//
// Coordinates are the room's world units; pixel rows count from the top, as
// in an X image.
#pragma once

#include <array>

#include "tests/harness/Harness.h"

namespace RoomView {

struct Vec {
  double x = 0, y = 0, z = 0;
};

struct Pose {
  Vec Position{6, 0, 12};  // the start view
  double Heading = 180;    // rotation about y, degrees
  double Pitch = 0;        // rotation about x, degrees
};

struct Colours {
  Harness::Rgb Wall{255, 255, 255};    // triangles 1-12
  Harness::Rgb Pillar{255, 255, 255};  // triangles 13-20
};

struct Sample {
  int Triangle = 0;             // 1..20; 0 when the ray hits nothing
  std::array<double, 3> Weights{};  // of the triangle's vertices A, B, C
  double Intensity = 0;         // the blended light, before the texture
};

class View {
 public:
  View(int width, int height, const Pose& pose = {}, const Colours& colours = {});

  // The ray through the centre of pixel (x, y) offset by (dx, dy) pixels.
  Sample At(double x, double y) const;
  // The colour the pixel must have; black where nothing is hit.
  Harness::Rgb Expected(int x, int y) const;
  // True when a triangle edge passes within margin pixels of the pixel's
  // centre: rasterisation may give either side there.
  bool NearEdge(int x, int y, double margin = 1.5) const;

  // The light a vertex of a triangle receives.
  double VertexIntensity(int triangle, int vertex) const;

  // Where a world point in front of the eye lands in the window, in pixels
  // (pixel (i, j) covers i..i+1, j..j+1); false behind the near plane.
  bool Project(Vec world, double& x, double& y) const;
  // Vertex 0, 1 or 2 (A, B, C) of triangle 1..20.
  static Vec Corner(int triangle, int vertex);

 private:
  int width_, height_;
  Pose pose_;
  Colours colours_;
  Vec light_;
  std::array<Vec, 3> axes_;  // the eye's x, y and z axes in world units
  double tanHalf_;
};

}  // namespace RoomView
