#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tumble {

class GameObject;
class LoadContext;
class Scene;
class Transform;

// Turns scene and prefab files into live objects. A load either completes or fails
// whole with one SceneLoadError naming file, JSON path and what was expected; a failed
// load leaves no object behind and wakes no component.
//
//   { "objects": [ { "name", "tag", "layer", "active", "position", "rotation", "scale",
//                    "components": [ { "type": "Rigidbody", "mass": 2, ... } ],
//                    "children": [ ... ] },
//                  { "prefab": "ragdoll", "name": "Player", "position": [...],
//                    "overrides": { "Root/Body:Rigidbody.mass": 3, "WobController.useControls": false } } ] }
//
// References are object paths: from the scene roots in a scene file, from the prefab's
// own root in a prefab file ("." is that root).
class SceneLoader {
 public:
  explicit SceneLoader(std::string assetRoot);

  const std::string& assetRoot() const { return assetRoot_; }
  // A scene name ("arena" → assets/scenes/arena.json) or the path of a .json file.
  std::string ResolveScenePath(const std::string& nameOrPath) const;
  std::unique_ptr<Scene> Load(const std::string& nameOrPath) const;
  std::unique_ptr<Scene> LoadText(const std::string& text, const std::string& fileName) const;
  // Adds a prefab instance to a running scene; wakes its components when it succeeds.
  GameObject& Instantiate(Scene& scene, const std::string& prefabName, Transform* parent = nullptr) const;

  // A value that wins over scene data for this field of every component of this type in
  // everything loaded from now on (settings from the command line). Checked when a load
  // meets such a component: an unknown field or one that is state fails that load.
  void OverrideField(const std::string& typeName, const std::string& fieldName, nlohmann::json value);

 private:
  struct Build;
  struct FieldOverride {
    std::string typeName;
    std::string fieldName;
    nlohmann::json value;
  };

  void LoadInto(Scene& scene, const nlohmann::json& root, const std::string& fileName) const;

  std::string assetRoot_;
  std::vector<FieldOverride> overrides_;
};

}  // namespace tumble
