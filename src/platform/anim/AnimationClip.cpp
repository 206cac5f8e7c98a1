/*
 * Samples keyframe tracks by finding the keys around a time and blending their values.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

namespace tumble {

namespace {

// The pair of keys around `time` and how far between them it lies.
struct Segment {
  size_t a;
  size_t b;
  float t;
};

Segment Locate(const std::vector<float>& times, float time) {
  // Needs at least one key; an empty track would wrap this index.
  const size_t last = times.size() - 1;
  if (time <= times.front()) return {0, 0, 0.0f};
  if (time >= times.back()) return {last, last, 0.0f};
  // Finds the first key later than the time: for keys 0, 1, 3 and time 1.5, b is 2, a is 1 and t
  // is 0.25.
  const size_t b = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  const size_t a = b - 1;
  const float span = times[b] - times[a];
  return {a, b, span > 0.0f ? (time - times[a]) / span : 0.0f};
}

}  // namespace

Vector3 AnimationClip::Track::SampleVector(float time) const {
  const Segment s = Locate(times, time);
  return Vector3::Lerp(vectors[s.a], vectors[s.b], s.t);
}

Quaternion AnimationClip::Track::SampleRotation(float time) const {
  const Segment s = Locate(times, time);
  return s.a == s.b ? rotations[s.a] : Quaternion::Slerp(rotations[s.a], rotations[s.b], s.t);
}

}  // namespace tumble
