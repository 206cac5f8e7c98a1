#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/anim/AnimationClip.h"

namespace tumble {

class LoadContext;

// A state machine and its clips, shared by every Animator that names its file.
//
// File format (assets/anim/NAME.json; comments allowed; unknown keys are errors):
//   {
//     "parameters": [ {"name": "run", "type": "bool", "default": false},
//                     {"name": "jump", "type": "trigger"} ],
//     "defaultState": "Idle",                      // optional: the first state otherwise
//     "states": [ {"name": "Idle", "clip": "idle", "loop": true, "speed": 1},
//                 {"name": "Jump", "clip": "jump", "loop": false} ],
//     "transitions": [
//       {"from": "any", "to": "Jump", "conditions": [ {"parameter": "jump"} ], "duration": 0.1},
//       {"from": "Jump", "to": "Idle", "exitTime": 1,
//        "conditions": [ {"parameter": "run", "equals": false} ]} ],
//     "clips": {
//       "idle": {"length": 2, "tracks": [
//         {"path": "LeftLeg", "property": "localRotation", "keys": [[0, [0, 0, 0]], [1, [20, 0, 0]]]},
//         {"path": "", "property": "localPosition", "keys": [[0, [0, 0, 0]], [1, [0, 0.05, 0]]]} ]},
//       "jump": {"length": 0.5, "tracks": [
//         {"path": "LeftLeg", "property": "localRotation", "keys": [[0, [0, 0, 0]], [0.2, [-40, 0, 0]]]} ]}
//     }
//   }
// - parameters: "type" is "bool" (default false unless given) or "trigger" (no default).
//   A trigger stays set until a transition that needs it fires.
// - states: "clip" names an entry of "clips"; "loop" defaults to true, "speed" (0 or more)
//   to 1.
// - transitions: "from" a state name or "any"; conditions all hold: a bool parameter
//   needs "equals", a trigger parameter must be set. "exitTime" (optional, 0 or more) is
//   the fraction of the clip the state must have played, counting loops. A transition
//   needs conditions, an exit time or both. "duration" (seconds, default 0) blends from
//   the pose at the moment of the switch. An "any" transition may re-enter the current
//   state (restarting it) unless "toSelf": false. Per frame at most one transition fires:
//   the first that holds, "any" transitions before the current state's, in file order.
// - clips: "length" in seconds (more than 0); tracks animate "localPosition",
//   "localRotation" (euler degrees, applied z, x, y) or "localScale" of the object at
//   "path" below the animated one ("" = itself). Keys are [time, [x, y, z]] with
//   ascending times within the length. Rotations turn the short way between keys, so
//   consecutive rotation keys differ by less than 180 degrees on every axis.
class AnimatorController {
 public:
  enum class ParameterType { Bool, Trigger };
  static constexpr int kAnyState = -1;

  struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Bool;
    bool defaultValue = false;
  };
  struct Condition {
    int parameter = 0;
    // For bool parameters; a trigger condition holds while the trigger is set.
    bool equals = true;
  };
  struct Transition {
    int from = kAnyState;
    int to = 0;
    std::vector<Condition> conditions;
    float exitTime = -1.0f;  // negative: none
    float duration = 0.0f;
    bool toSelf = true;

    bool hasExitTime() const { return exitTime >= 0.0f; }
  };
  struct State {
    std::string name;
    int clip = 0;
    bool loop = true;
    float speed = 1.0f;
  };

  // The asset name ("anim/character.json").
  std::string name;
  std::vector<Parameter> parameters;
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::vector<AnimationClip> clips;
  int defaultState = 0;

  int FindParameter(std::string_view parameterName) const;
  int FindState(std::string_view stateName) const;

  // Builds a controller from a parsed file; throws FieldError "NAME: /json/path: what was
  // expected".
  static std::shared_ptr<AnimatorController> Parse(const nlohmann::json& file, const std::string& name);
  // Reads and parses a file; the same errors, and one for a missing or unreadable file.
  static std::shared_ptr<AnimatorController> LoadFile(const std::string& filePath, const std::string& name);

  // Scene data: a path below the assets folder ("anim/character.json"). One instance per
  // file while anything holds it.
  static std::shared_ptr<AnimatorController> FromSceneData(const nlohmann::json& data, LoadContext& context);
  std::string SceneDataName() const { return name; }
};

}  // namespace tumble
