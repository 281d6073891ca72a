// TracePicture: the --svg picture of a trace run, the room seen from above
// (x to the right, z downwards, as a viewer looking down the y axis sees
// it), with the ball's path, its bounces, the camera's path and a legend.
//
// It watches the run from outside, after every frame, and reads only the
// scene state. A frame's pass bounced the ball when the pass found a contact
// (the ball is disarmed after it) and either the ball was armed before the
// frame or BallDir changed in it: an armed ball always bounces off the first
// triangle it touches, and only a bounce writes BallDir. The one bounce this
// cannot see is one that leaves BallDir bit for bit as it was (a ball already
// moving straight away from the surface), which changes nothing.
//
// The triangle of a bounce is the one whose normal, subtracted from BallDir
// as a bounce does, gives the new BallDir, among those that the ball's
// segments crossed where the pass tested them; the picture tells bounces off
// the floor or the ceiling from those off a wall or the pillar.
//
// The ball flies straight between bounces, so its path is drawn exactly from
// its start, the place of each bounce (where the pass found the contact) and
// its end, with a mark where it was after every 1,000th frame. The camera's
// path is thinned to the corners that matter at the picture's scale; arrows
// show its heading at the start and at the end. The floor is shaded inside
// the walls only, where the ball and the camera can be. The picture shows the
// room and a margin around it. Neither the ball nor the camera can leave the
// room, so a path that leaves the picture is a fault, which the legend names
// with its frame; it also says where a path was cut after a fixed number of
// points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tavrix_f/Scene.h"
#include "ZentorMath/ZentorMath.h"
#include "tools/trace/Trace.h"

namespace QuelvarnTrace {

class TracePicture : public FrameObserver {
 public:
  struct Point {
    float x = 0, z = 0;
  };

  void Started() override;
  void FrameDone(std::uint64_t frame) override;

  // The whole SVG document.
  std::string Svg() const;

  std::size_t BounceCount() const { return bounces_.size(); }

 private:
  struct Bounce {
    Point at;
    std::uint64_t frame;
    int triangle;  // 0: none found
  };
  struct Mark {
    Point at;
    std::uint64_t frame;
  };

  // Keeps a path's corners: a point is dropped while the straight line from
  // the last kept corner passes every dropped point within a tolerance.
  class Thinned {
   public:
    void Add(Point p);
    std::vector<Point> Corners() const;  // with the pending end point
    std::size_t Size() const { return kept_.size(); }

   private:
    std::vector<Point> kept_;
    std::vector<Point> run_;  // points since the last kept corner
  };

  void AddBallCorner(Point p, std::uint64_t frame, int triangle);
  int BounceTriangle() const;
  bool InView(Point p) const;

  std::uint64_t frames_ = 0;
  Point viewMin_{}, viewMax_{};  // what the picture shows, in world x and z
  std::vector<Point> ball_;  // start and bounce places
  std::vector<Bounce> bounces_;
  std::vector<Mark> marks_;  // every 1,000th frame
  Point ballNow_{};
  Tavrix_f::OneBased<Tavrix_f::TSegment, 3> segmentsBefore_{};  // where the pass tests them
  std::uint64_t ballCutAt_ = 0;   // 0: not cut
  std::uint64_t ballLeftAt_ = 0;  // first frame outside the picture; 0: never
  bool armedBefore_ = false;
  ZentorMath::TVector dirBefore_{};

  Thinned camera_;
  Point cameraNow_{};
  float headingStart_ = 0, headingNow_ = 0;
  std::uint64_t cameraCutAt_ = 0;
  std::uint64_t cameraLeftAt_ = 0;
};

}  // namespace QuelvarnTrace
