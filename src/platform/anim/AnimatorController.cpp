/*
 * Turns an animation JSON file into an AnimatorController whose references between states, clips
 * and parameters are already resolved from names to array indices, and shares one instance per
 * path. FromSceneData resolves the path and consults a cache of weak pointers, LoadFile reads the
 * JSON, and Parse drives a Reader through the sections in an order where names are known before
 * they are referred to. Problems are thrown as FieldError, so a caller gets a complete controller
 * or none. Animator indexes with the stored numbers without checking them again, so the checks
 * here must keep them in range.
 */
#include "platform/anim/AnimatorController.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/JsonFile.h"
#include "platform/reflect/LoadContext.h"

namespace tumble {

namespace {

using Json = nlohmann::json;

// Reads one controller file, keeping the JSON path of every value for its error.
class Reader {
 public:
  explicit Reader(const std::string& fileName) : fileName_(fileName) {}

  // Being noreturn, it lets callers use a value right after the check that guards it, with no
  // fallback branch. An empty path stands for the document root and is shown as "/".
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw FieldError(fileName_ + ": " + (where.empty() ? "/" : where) + ": " + what);
  }

  // Expects an object, so callers run Object on the value first. The inner loop does not stop at a
  // match because the error message needs the full list of keys.
  void OnlyKeys(const Json& j, const std::string& where, std::initializer_list<const char*> keys) const {
    for (const auto& [key, value] : j.items()) {
      bool known = false;
      std::string list;
      for (const char* k : keys) {
        known = known || key == k;
        list += (list.empty() ? "" : ", ") + std::string(k);
      }
      if (!known) Fail(where + "/" + key, "unknown key \"" + key + "\"; expected one of " + list);
    }
  }

  // The presence test has to come first, since operator[] on a const Json must not be given a
  // missing key. An explicit null counts as present and is left for the typed reader to refuse.
  // The result refers into the document, which must outlive it.
  const Json& Required(const Json& j, const std::string& where, const char* key, const std::string& what) const {
    if (!j.contains(key)) Fail(where, std::string("expected \"") + key + "\": " + what);
    return j[key];
  }

  // An empty string is refused like a wrong type, so names stored through here are not empty. A
  // track's path may be empty and is therefore read without this helper.
  std::string String(const Json& j, const std::string& where, const char* what) const {
    if (!j.is_string() || j.get<std::string>().empty()) Fail(where, std::string("expected ") + what + ", got " + Kind(j));
    return j.get<std::string>();
  }

  bool Bool(const Json& j, const std::string& where) const {
    if (!j.is_boolean()) Fail(where, "expected true or false, got " + Kind(j));
    return j.get<bool>();
  }

  // The limit itself passes only with minimumAllowed: a speed of 0 is accepted, a clip length of 0
  // is not.
  float Number(const Json& j, const std::string& where, const char* what, float minimum, bool minimumAllowed) const {
    if (!j.is_number() || !std::isfinite(j.get<double>())) Fail(where, std::string("expected ") + what + ", got " + Kind(j));
    const float v = j.get<float>();
    // A value can be finite as a double and still overflow here: 1e300 passes the first check and
    // becomes infinity as a float.
    if (!std::isfinite(v)) Fail(where, std::string("expected ") + what + " within the float range, got " + j.dump());
    // Compares the converted float, so a length of 1e-50, which rounds to 0 as a float, is refused
    // as well. That keeps the divisor in Animator's exit time test above zero.
    if (v < minimum || (!minimumAllowed && v == minimum)) Fail(where, std::string("expected ") + what + ", got " + j.dump());
    return v;
  }

  Vector3 Vector(const Json& j, const std::string& where) const {
    if (!j.is_array() || j.size() != 3) Fail(where, "expected [x, y, z], got " + Kind(j));
    Vector3 v;
    for (int i = 0; i < 3; ++i) {
      // A minimum of negative infinity that is itself allowed means no lower bound; only the
      // finiteness checks remain.
      v[i] = Number(j[static_cast<size_t>(i)], where + "/" + std::to_string(i), "a number", -std::numeric_limits<float>::infinity(), true);
    }
    return v;
  }

  const Json& Array(const Json& j, const std::string& where, const char* what) const {
    if (!j.is_array()) Fail(where, std::string("expected an array of ") + what + ", got " + Kind(j));
    return j;
  }

  // Returns its argument, as Array does, so a check can wrap Required and still yield a reference
  // into the document.
  const Json& Object(const Json& j, const std::string& where, const char* what) const {
    if (!j.is_object()) Fail(where, std::string("expected ") + what + ", got " + Kind(j));
    return j;
  }

  // Strings are quoted in full, so a message shows the wrong name itself; other values go through
  // KindOf.
  static std::string Kind(const Json& j) {
    return j.is_string() ? "\"" + j.get<std::string>() + "\"" : codec_detail::KindOf(j);
  }

  // Clip names are free, so the clips object gets no OnlyKeys check, while each clip inside it
  // does. byName is filled for ReadStates, the one step that looks clips up by name.
  void ReadClips(const Json& file, AnimatorController& c, std::map<std::string, int>& byName) const {
    const Json& clips = Object(Required(file, "", "clips", "an object of clips by name"), "/clips",
                               "an object of clips by name");
    for (const auto& [clipName, cj] : clips.items()) {
      const std::string where = "/clips/" + clipName;
      Object(cj, where, "a clip {\"length\", \"tracks\"}");
      OnlyKeys(cj, where, {"length", "tracks"});
      AnimationClip clip;
      clip.name = clipName;
      clip.length = Number(Required(cj, where, "length", "the clip's length in seconds"), where + "/length",
                           "a length in seconds, more than 0", 0.0f, false);
      // Tracks are optional: a clip without them moves nothing but still has a length, so a state
      // can use it as a timed wait.
      if (cj.contains("tracks")) {
        const Json& tracks = Array(cj["tracks"], where + "/tracks", "tracks");
        for (size_t i = 0; i < tracks.size(); ++i) {
          clip.tracks.push_back(ReadTrack(tracks[i], where + "/tracks/" + std::to_string(i), clip.length));
        }
      }
      // The index is taken before the push, when the size still equals the position the clip is
      // about to get.
      byName[clipName] = static_cast<int>(c.clips.size());
      c.clips.push_back(std::move(clip));
    }
  }

  // Fills times together with either rotations or vectors, depending on the property, so entry k
  // of the filled list belongs to times[k]. The other list stays empty.
  AnimationClip::Track ReadTrack(const Json& tj, const std::string& where, float length) const {
    Object(tj, where, "a track {\"path\", \"property\", \"keys\"}");
    OnlyKeys(tj, where, {"path", "property", "keys"});
    AnimationClip::Track track;
    if (tj.contains("path")) {
      if (!tj["path"].is_string()) Fail(where + "/path", "expected a child path string (\"\" for the object itself), got " + Kind(tj["path"]));
      track.path = tj["path"].get<std::string>();
    }
    const std::string property =
        String(Required(tj, where, "property", "localPosition, localRotation or localScale"), where + "/property",
               "localPosition, localRotation or localScale");
    if (property == "localPosition") {
      track.property = AnimationClip::Property::LocalPosition;
    } else if (property == "localRotation") {
      track.property = AnimationClip::Property::LocalRotation;
    } else if (property == "localScale") {
      track.property = AnimationClip::Property::LocalScale;
    } else {
      Fail(where + "/property", "expected localPosition, localRotation or localScale, got \"" + property + "\"");
    }
    const Json& keys = Array(Required(tj, where, "keys", "keyframes [[time, [x, y, z]], ...]"), where + "/keys",
                             "keyframes [time, [x, y, z]]");
    // With at least one key required, sampling a track has a value to return.
    if (keys.empty()) Fail(where + "/keys", "expected at least one keyframe [time, [x, y, z]]");
    Vector3 previousEuler;
    for (size_t k = 0; k < keys.size(); ++k) {
      const std::string kw = where + "/keys/" + std::to_string(k);
      if (!keys[k].is_array() || keys[k].size() != 2) Fail(kw, "expected a keyframe [time, [x, y, z]], got " + Kind(keys[k]));
      const float time = Number(keys[k][0], kw + "/0", "a key time in seconds, 0 or more", 0.0f, true);
      if (time > length) Fail(kw + "/0", "expected a key time within the clip's length " + Json(length).dump() + ", got " + keys[k][0].dump());
      // Only a step backwards is refused; two keys may share a time. The first key need not be at
      // 0.
      if (!track.times.empty() && time < track.times.back()) Fail(kw + "/0", "expected key times in ascending order");
      const Vector3 value = Vector(keys[k][1], kw + "/1");
      if (track.property == AnimationClip::Property::LocalRotation) {
        if (k > 0) {
          for (int axis = 0; axis < 3; ++axis) {
            // Compares the angles as written, before they become quaternions, because a quaternion
            // no longer tells 350 from -10. Going from 350 to 10 differs by 340 and is refused,
            // though the orientations are only 20 degrees apart; writing 370 instead of 10 gives a
            // difference of 20 and passes.
            if (std::fabs(value[axis] - previousEuler[axis]) >= 180.0f) {
              Fail(kw + "/1", "expected less than 180 degrees from the previous key on each axis (rotations turn the "
                              "short way); add a key in between");
            }
          }
        }
        // Set for every rotation key, so each is compared with its direct neighbour, not with the
        // first key. The k > 0 test keeps the initial value from being used.
        previousEuler = value;
        track.rotations.push_back(Quaternion::Euler(value));
      } else {
        track.vectors.push_back(value);
      }
      track.times.push_back(time);
    }
    return track;
  }

  void ReadParameters(const Json& file, AnimatorController& c) const {
    if (!file.contains("parameters")) return;
    const Json& list = Array(file["parameters"], "/parameters", "parameters");
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string where = "/parameters/" + std::to_string(i);
      Object(list[i], where, "a parameter {\"name\", \"type\"}");
      OnlyKeys(list[i], where, {"name", "type", "default"});
      AnimatorController::Parameter p;
      p.name = String(Required(list[i], where, "name", "the parameter's name"), where + "/name", "a parameter name");
      // The search covers the parameters stored so far, so the later of two equal names is the one
      // reported. Unique names matter because FindParameter returns the first match.
      if (c.FindParameter(p.name) >= 0) Fail(where + "/name", "expected a new parameter name, \"" + p.name + "\" is taken");
      const std::string type = String(Required(list[i], where, "type", "bool or trigger"), where + "/type", "bool or trigger");
      if (type == "bool") {
        p.type = AnimatorController::ParameterType::Bool;
        if (list[i].contains("default")) p.defaultValue = Bool(list[i]["default"], where + "/default");
      } else if (type == "trigger") {
        p.type = AnimatorController::ParameterType::Trigger;
        if (list[i].contains("default")) Fail(where + "/default", "expected no default for a trigger: triggers start unset");
      } else {
        Fail(where + "/type", "expected bool or trigger, got \"" + type + "\"");
      }
      c.parameters.push_back(std::move(p));
    }
  }

  void ReadStates(const Json& file, AnimatorController& c, const std::map<std::string, int>& clips) const {
    const Json& list = Array(Required(file, "", "states", "an array of states"), "/states", "states");
    // defaultState is 0 when the file names none, and Animator starts in it without a range check,
    // so one state has to exist.
    if (list.empty()) Fail("/states", "expected at least one state");
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string where = "/states/" + std::to_string(i);
      Object(list[i], where, "a state {\"name\", \"clip\"}");
      OnlyKeys(list[i], where, {"name", "clip", "loop", "speed"});
      AnimatorController::State s;
      s.name = String(Required(list[i], where, "name", "the state's name"), where + "/name", "a state name");
      // StateRef reads "any" as a wildcard before it looks up names, so a transition could not
      // start from a state called that.
      if (s.name == "any") Fail(where + "/name", "expected a state name other than \"any\", which transitions use for every state");
      if (c.FindState(s.name) >= 0) Fail(where + "/name", "expected a new state name, \"" + s.name + "\" is taken");
      const std::string clip = String(Required(list[i], where, "clip", "the name of a clip in /clips"), where + "/clip",
                                      "the name of a clip in /clips");
      const auto it = clips.find(clip);
      if (it == clips.end()) Fail(where + "/clip", "expected the name of a clip in /clips, got \"" + clip + "\"");
      // Stores the position in c.clips, which Animator also uses as the index into its bindings.
      s.clip = it->second;
      if (list[i].contains("loop")) s.loop = Bool(list[i]["loop"], where + "/loop");
      if (list[i].contains("speed")) s.speed = Number(list[i]["speed"], where + "/speed", "a speed of 0 or more", 0.0f, true);
      c.states.push_back(std::move(s));
    }
    // Read after the loop, so the default may name a state anywhere in the list.
    if (file.contains("defaultState")) {
      const std::string name = String(file["defaultState"], "/defaultState", "a state name");
      c.defaultState = c.FindState(name);
      if (c.defaultState < 0) Fail("/defaultState", "expected the name of a state, got \"" + name + "\"");
    }
  }

  // FindState's -1 for not found equals kAnyState, so a failed lookup must throw and never be
  // returned, or a misspelt name would turn into a wildcard. Where "any" is not allowed it fails
  // the lookup, as no state can have that name.
  int StateRef(const Json& j, const std::string& where, const AnimatorController& c, bool anyAllowed) const {
    const char* what = anyAllowed ? "a state name or \"any\"" : "a state name";
    const std::string name = String(j, where, what);
    if (anyAllowed && name == "any") return AnimatorController::kAnyState;
    const int index = c.FindState(name);
    if (index < 0) Fail(where, std::string("expected ") + what + ", got \"" + name + "\"");
    return index;
  }

  // Transitions are stored in file order, and that order is their priority: Animator takes the
  // first one that holds, so sorting or grouping them here would change behaviour.
  void ReadTransitions(const Json& file, AnimatorController& c) const {
    if (!file.contains("transitions")) return;
    const Json& list = Array(file["transitions"], "/transitions", "transitions");
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string where = "/transitions/" + std::to_string(i);
      const Json& tj = Object(list[i], where, "a transition {\"from\", \"to\", \"conditions\"}");
      OnlyKeys(tj, where, {"from", "to", "conditions", "exitTime", "duration", "toSelf"});
      AnimatorController::Transition t;
      t.from = StateRef(Required(tj, where, "from", "a state name or \"any\""), where + "/from", c, true);
      t.to = StateRef(Required(tj, where, "to", "a state name"), where + "/to", c, false);
      if (tj.contains("conditions")) {
        const Json& conditions = Array(tj["conditions"], where + "/conditions", "conditions");
        for (size_t k = 0; k < conditions.size(); ++k) {
          t.conditions.push_back(ReadCondition(conditions[k], where + "/conditions/" + std::to_string(k), c));
        }
      }
      if (tj.contains("exitTime")) {
        t.exitTime = Number(tj["exitTime"], where + "/exitTime", "an exit time of 0 or more (a fraction of the clip)", 0.0f, true);
      }
      if (tj.contains("duration")) {
        t.duration = Number(tj["duration"], where + "/duration", "a blend duration in seconds, 0 or more", 0.0f, true);
      }
      if (tj.contains("toSelf")) {
        // Advance consults toSelf only for transitions from any state. One from a named state back
        // to itself is accepted without it and restarts that state.
        if (t.from != AnimatorController::kAnyState) Fail(where + "/toSelf", "expected \"toSelf\" only on a transition from \"any\"");
        t.toSelf = Bool(tj["toSelf"], where + "/toSelf");
      }
      if (t.conditions.empty() && !t.hasExitTime()) {
        Fail(where, "expected \"conditions\" or an \"exitTime\": a transition with neither would fire every frame");
      }
      c.transitions.push_back(std::move(t));
    }
  }

  // The parameter's type decides whether "equals" is required or forbidden, so the parameters must
  // have been read before. For a trigger, equals keeps its default of true, and Animator::Holds
  // does not look at it.
  AnimatorController::Condition ReadCondition(const Json& j, const std::string& where, const AnimatorController& c) const {
    Object(j, where, "a condition {\"parameter\": name} or {\"parameter\": name, \"equals\": true|false}");
    OnlyKeys(j, where, {"parameter", "equals"});
    const std::string name = String(Required(j, where, "parameter", "a parameter name"), where + "/parameter", "a parameter name");
    AnimatorController::Condition condition;
    condition.parameter = c.FindParameter(name);
    if (condition.parameter < 0) Fail(where + "/parameter", "expected the name of a parameter in /parameters, got \"" + name + "\"");
    const auto& p = c.parameters[static_cast<size_t>(condition.parameter)];
    if (p.type == AnimatorController::ParameterType::Bool) {
      condition.equals = Bool(Required(j, where, "equals", "true or false for the bool parameter \"" + name + "\""), where + "/equals");
    } else if (j.contains("equals")) {
      Fail(where + "/equals", "expected no \"equals\" for the trigger \"" + name + "\": a trigger condition holds while it is set");
    }
    return condition;
  }

 private:
  std::string fileName_;
};

// The weak pointers do not keep a controller alive: once its last user lets go, the entry expires
// but stays in the map, to be filled again by the next load of that path.
std::unordered_map<std::string, std::weak_ptr<AnimatorController>>& LoadedFiles() {
  static std::unordered_map<std::string, std::weak_ptr<AnimatorController>> files;
  return files;
}

}  // namespace

// Returns the position that conditions store and that Animator uses for its parameter values, or
// -1, which callers must test before indexing.
int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == stateName) return static_cast<int>(i);
  }
  return -1;
}

// The order of the reads matters: states need the clip indices, and transitions need both
// parameters and states. A throw on the way discards the unfinished controller.
std::shared_ptr<AnimatorController> AnimatorController::Parse(const nlohmann::json& file, const std::string& name) {
  const Reader reader(name);
  reader.Object(file, "", "an animator controller object");
  reader.OnlyKeys(file, "", {"parameters", "defaultState", "states", "transitions", "clips"});
  auto controller = std::make_shared<AnimatorController>();
  controller->name = name;
  std::map<std::string, int> clips;
  reader.ReadClips(file, *controller, clips);
  reader.ReadParameters(file, *controller);
  reader.ReadStates(file, *controller, clips);
  reader.ReadTransitions(file, *controller);
  return controller;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& filePath, const std::string& name) {
  std::error_code ec;
  // The error_code overload keeps the filesystem from throwing, so a path that cannot be examined
  // gets the same message as a missing file.
  if (!std::filesystem::is_regular_file(filePath, ec)) {
    throw FieldError("expected an animation file at " + name + ", found none (" + filePath + ")");
  }
  nlohmann::json file;
  try {
    file = JsonFile::Read(filePath);
  } catch (const std::exception& e) {
    throw FieldError("cannot read the animation file " + name + ": " + e.what());
  }
  // Stays outside the try block, so errors about the contents keep their JSON path and are not
  // wrapped as read failures.
  return Parse(file, name);
}

std::shared_ptr<AnimatorController> AnimatorController::FromSceneData(const nlohmann::json& data, LoadContext& context) {
  if (!data.is_string()) {
    throw FieldError("expected an animation file path (\"anim/character.json\"), got " + codec_detail::KindOf(data));
  }
  const std::string name = data.get<std::string>();
  const std::string path = context.AssetPath(name);
  // Keyed by the resolved path, so different spellings that resolve to the same path share one
  // controller, which keeps the name it was first loaded under.
  std::weak_ptr<AnimatorController>& cached = LoadedFiles()[path];
  if (std::shared_ptr<AnimatorController> existing = cached.lock()) return existing;
  std::shared_ptr<AnimatorController> controller = LoadFile(path, name);
  // Stored only after loading succeeds. If LoadFile throws, the entry stays empty and the next
  // request reads the file again.
  cached = controller;
  return controller;
}

}  // namespace tumble
