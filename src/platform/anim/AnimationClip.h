#pragma once

#include <string>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace tumble {

// Keyframed local transforms of an object and its descendants, read from a controller
// file (see AnimatorController.h). Between keys positions and scales interpolate
// linearly and rotations by slerp; before the first key and after the last the nearest
// key holds.
class AnimationClip {
 public:
  enum class Property { LocalPosition, LocalRotation, LocalScale };

  struct Track {
    // Relative to the animated object; "" is the object itself.
    std::string path;
    Property property = Property::LocalPosition;
    // Ascending key times in seconds; `vectors` or `rotations` holds one value per key.
    std::vector<float> times;
    std::vector<Vector3> vectors;
    std::vector<Quaternion> rotations;

    Vector3 SampleVector(float time) const;
    Quaternion SampleRotation(float time) const;
  };

  std::string name;
  float length = 1.0f;
  std::vector<Track> tracks;
};

}  // namespace tumble
