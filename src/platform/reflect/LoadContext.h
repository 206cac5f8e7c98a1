#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tumble {

class GameObject;
class Scene;

// What a field needs while a scene or prefab is being read: where references resolve
// and where assets live. References are resolved once every object exists.
class LoadContext {
 public:
  using Resolver = std::function<void(GameObject* target)>;

  struct PendingReference {
    std::string path;
    std::string where;  // JSON path of the field, for the error message
    GameObject* base;   // paths resolve below this object, or from the scene roots if null
    Resolver resolve;
  };

  LoadContext(Scene& scene, std::string assetRoot) : scene_(scene), assetRoot_(std::move(assetRoot)) {}

  Scene& scene() const { return scene_; }
  const std::string& assetRoot() const { return assetRoot_; }
  // Where the field being read sits, set by the loader before each set().
  std::string currentPath;
  GameObject* currentBase = nullptr;

  void DeferReference(const std::string& path, Resolver resolve) {
    pending_.push_back({path, currentPath, currentBase, std::move(resolve)});
  }
  std::vector<PendingReference>& pending() { return pending_; }

  // Turns a path from scene data into a file path below the asset root; rejects paths
  // that climb out of it.
  std::string AssetPath(const std::string& relative) const;

 private:
  Scene& scene_;
  std::string assetRoot_;
  std::vector<PendingReference> pending_;
};

}  // namespace tumble
