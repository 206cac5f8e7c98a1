/*
 * Builds live objects from JSON first and connects their references afterwards, since a reference
 * may name an object that comes later. Build carries one load: MakeObject and MakePrefabInstance
 * call each other down the tree, and the references met on the way wait in ctx. The loader's own
 * overrides follow, then ResolveReferences. LoadInto and Instantiate run these steps while the
 * scene's lifecycle is suspended; when one throws, they call Discard before resuming it.
 */
#include "platform/sceneio/SceneLoader.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Scene.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/reflect/ValueText.h"
#include "platform/sceneio/JsonFile.h"
#include "platform/sceneio/SceneLoadError.h"

namespace tumble {

namespace fs = std::filesystem;

// Prefabs inside prefabs: deep enough for a character inside a vehicle inside a level
// piece, shallow enough that the loader's recursion stays small.
constexpr size_t kMaxPrefabDepth = 8;
// A mirror or a flat object is fine; a scale the physics cannot hold is not.
constexpr FieldRange kScaleRange{-1e4f, 1e4f};

// One load in progress: where errors point and which objects it made.
struct SceneLoader::Build {
  const SceneLoader& loader;
  Scene& scene;
  LoadContext ctx;
  // Objects in order of creation, parents before their children. The loader's overrides go to
  // these objects only, and Discard removes them, so an object must be entered before anything
  // else can throw.
  std::vector<GameObject*> made;
  // Names of the prefabs being expanded right now, outermost first. It serves both the cycle check
  // and the depth limit.
  std::vector<std::string> prefabStack;

  Build(const SceneLoader& l, Scene& s) : loader(l), scene(s), ctx(s, l.assetRoot_) {}

  [[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) const {
    throw SceneLoadError(ValueText::Line(file) + ": " + ValueText::Line(where.empty() ? "/" : where) + ": " + what);
  }

  static const std::set<std::string>& ObjectKeys() {
    static const std::set<std::string> keys = {"name", "tag", "layer", "active", "position", "rotation",
                                               "scale", "components", "children", "prefab", "overrides"};
    return keys;
  }

  // A codec's FieldError doesn't know where the value stood, so it is caught here and thrown again
  // with file and JSON path. Without a range, only the codec's own checks apply.
  Vector3 ReadVector(const nlohmann::json& j, const std::string& file, const std::string& where,
                     const FieldRange* range = nullptr) {
    try {
      const Vector3 v = FieldCodec<Vector3>::Read(j, ctx);
      if (range != nullptr) range->Check(v);
      return v;
    } catch (const FieldError& e) {
      Fail(file, where, e.what());
    }
  }

  Quaternion ReadRotation(const nlohmann::json& j, const std::string& file, const std::string& where) {
    try {
      return FieldCodec<Quaternion>::Read(j, ctx);
    } catch (const FieldError& e) {
      Fail(file, where, e.what());
    }
  }

  // Object-level keys shared by plain objects and prefab instances.
  void ApplyObjectKeys(GameObject& o, const nlohmann::json& j, const std::string& file, const std::string& where) {
    // An absent key leaves the object as it is. A prefab root has already been through here with
    // the prefab's own keys, so the instance's second pass changes just what the instance names.
    if (j.contains("name")) {
      if (!j["name"].is_string()) Fail(file, where + "/name", "expected a string");
      o.name = j["name"].get<std::string>();
    }
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) Fail(file, where + "/tag", "expected a string");
      o.tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
      const auto& l = j["layer"];
      if (l.is_string()) {
        const int layer = LayerMask::NameToLayer(l.get<std::string>());
        if (layer < 0) Fail(file, where + "/layer", "expected a layer name from the project settings, got " + ValueText::Of(l));
        o.layer = layer;
      } else if (l.is_number_unsigned() && l.get<std::uint64_t>() < static_cast<std::uint64_t>(LayerMask::kCount)) {
        // The comparison is made on 64 bits before narrowing; otherwise 4294967296 would become
        // layer 0. Negative numbers and fractions are not unsigned and end in the error below.
        o.layer = static_cast<int>(l.get<std::uint64_t>());
      } else {
        Fail(file, where + "/layer", "expected a layer name or a number 0..31, got " + ValueText::Of(l));
      }
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) Fail(file, where + "/active", "expected true or false");
      o.SetActive(j["active"].get<bool>());
    }
    if (j.contains("position")) o.transform().SetLocalPosition(ReadVector(j["position"], file, where + "/position"));
    if (j.contains("rotation")) o.transform().SetLocalRotation(ReadRotation(j["rotation"], file, where + "/rotation"));
    if (j.contains("scale")) o.transform().SetLocalScale(ReadVector(j["scale"], file, where + "/scale", &kScaleRange));
  }

  void SetField(Component& c, const TypeInfo& type, const std::string& fieldName, const nlohmann::json& value,
                const std::string& file, const std::string& where) {
    const FieldInfo* field = type.FindField(fieldName);
    if (field == nullptr) Fail(file, where, type.name + " has no field " + ValueText::Quoted(fieldName));
    if (field->access == FieldAccess::ReadOnly) {
      Fail(file, where, ValueText::Quoted(fieldName) + " of " + type.name + " is state, not set by scene data");
    }
    // The setter is handed ctx, so the path must be in place before the call.
    ctx.currentPath = where;
    try {
      field->set(c, value, ctx);
    } catch (const FieldError& e) {
      Fail(file, where, e.what());
    }
  }

  void AddComponents(GameObject& o, const nlohmann::json& list, const std::string& file, const std::string& where,
                     GameObject* base) {
    if (!list.is_array()) Fail(file, where, "expected an array of components");
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& cj = list[i];
      const std::string cw = where + "/" + std::to_string(i);
      if (!cj.is_object()) Fail(file, cw, "expected a component object");
      if (!cj.contains("type") || !cj["type"].is_string()) Fail(file, cw + "/type", "expected a component type name");
      const std::string typeName = cj["type"].get<std::string>();
      const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
      if (type == nullptr) Fail(file, cw + "/type", "unknown component type " + ValueText::Quoted(typeName));
      // The type is looked up before anything is attached, so an unknown name adds no component.
      // Two entries of the same type give two Attach calls.
      Component* c = o.Attach(type->create(), type);
      // Base for the object paths in these fields. Null means the scene roots in a scene file;
      // inside a prefab file it means "not known yet", and MakePrefabRoot fills it in.
      ctx.currentBase = base;
      // nlohmann::json keeps object keys sorted, so fields are set in key order, not in the order
      // the file lists them.
      for (auto it = cj.begin(); it != cj.end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (!it.value().is_boolean()) Fail(file, cw + "/enabled", "expected true or false");
          c->SetEnabled(it.value().get<bool>());
          continue;
        }
        SetField(*c, *type, it.key(), it.value(), file, cw + "/" + it.key());
      }
    }
  }

  GameObject& MakeObject(const nlohmann::json& j, const std::string& file, const std::string& where, Transform* parent,
                         GameObject* base) {
    if (!j.is_object()) Fail(file, where, "expected an object");
    // Checked before anything is created, so a misspelt key such as "postion" fails the load
    // instead of being ignored. ObjectKeys covers plain objects and instances alike; the lines
    // below sort out which keys belong to which.
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!ObjectKeys().count(it.key())) Fail(file, where + "/" + it.key(), "unknown key " + ValueText::Quoted(it.key()));
    }
    if (j.contains("prefab")) return MakePrefabInstance(j, file, where, parent, base);
    if (j.contains("overrides")) Fail(file, where + "/overrides", "overrides belong to a prefab instance");
    if (!j.contains("name")) Fail(file, where, "expected a \"name\"");

    // Created without a name, which ApplyObjectKeys sets from the required key. It goes into made
    // at once, because any later step may throw and Discard finds objects only there.
    GameObject& o = scene.CreateGameObject("", parent);
    made.push_back(&o);
    ApplyObjectKeys(o, j, file, where);
    GameObject* ownBase = base;
    if (j.contains("components")) AddComponents(o, j["components"], file, where + "/components", ownBase);
    if (j.contains("children")) {
      const auto& kids = j["children"];
      if (!kids.is_array()) Fail(file, where + "/children", "expected an array of objects");
      for (size_t i = 0; i < kids.size(); ++i) {
        // The path grows with the recursion: the third child of the first object is
        // "/objects/0/children/2" in errors.
        MakeObject(kids[i], file, where + "/children/" + std::to_string(i), &o.transform(), ownBase);
      }
    }
    return o;
  }

  // Builds the prefab's own tree first, then applies what the instance adds: object keys, extra
  // components, children and finally overrides. Overrides can therefore reach the components and
  // children added here. All these additions use the base of the file that holds the instance, not
  // the prefab's root.
  GameObject& MakePrefabInstance(const nlohmann::json& j, const std::string& file, const std::string& where,
                                 Transform* parent, GameObject* base) {
    if (!j["prefab"].is_string()) Fail(file, where + "/prefab", "expected a prefab name");
    const std::string prefab = j["prefab"].get<std::string>();
    if (prefab.find('/') != std::string::npos || prefab.find("..") != std::string::npos || prefab.empty()) {
      Fail(file, where + "/prefab", "expected a prefab name from assets/prefabs, got " + ValueText::Quoted(prefab));
    }
    // Only open expansions count. If a holds b and b holds a, the stack is [a, b] when a turns up
    // again, and the load fails; two instances of a side by side are fine, as the first is popped
    // before the second starts.
    for (const std::string& p : prefabStack) {
      if (p == prefab) Fail(file, where + "/prefab", "prefab " + ValueText::Quoted(prefab) + " contains itself");
    }
    // Tested before the push: eight open prefabs are allowed, and a ninth inside them fails.
    if (prefabStack.size() >= kMaxPrefabDepth) {
      Fail(file, where + "/prefab", "prefabs nested deeper than " + std::to_string(kMaxPrefabDepth));
    }
    const std::string prefabFile = (fs::path(loader.assetRoot_) / "prefabs" / (prefab + ".json")).string();
    if (!fs::exists(prefabFile)) Fail(file, where + "/prefab", "no prefab file " + ValueText::Line(prefabFile));
    const nlohmann::json pj = JsonFile::Read(prefabFile);

    prefabStack.push_back(prefab);
    // The instance root is the base for the prefab's own references.
    GameObject& root = MakePrefabRoot(pj, prefabFile, parent);
    // Not reached when the expansion throws. That does no harm, because a failure ends the whole
    // Build and its stack is not used again.
    prefabStack.pop_back();

    ApplyObjectKeys(root, j, file, where);
    if (j.contains("components")) AddComponents(root, j["components"], file, where + "/components", base);
    if (j.contains("children")) {
      const auto& kids = j["children"];
      if (!kids.is_array()) Fail(file, where + "/children", "expected an array of objects");
      for (size_t i = 0; i < kids.size(); ++i) {
        MakeObject(kids[i], file, where + "/children/" + std::to_string(i), &root.transform(), base);
      }
    }
    if (j.contains("overrides")) ApplyOverrides(root, j["overrides"], file, where + "/overrides", base);
    return root;
  }

  GameObject& MakePrefabRoot(const nlohmann::json& pj, const std::string& prefabFile, Transform* parent) {
    if (!pj.is_object()) Fail(prefabFile, "/", "expected one object");
    // Pending references made inside the prefab resolve against its root: mark them.
    const size_t firstPending = ctx.pending().size();
    // The root doesn't exist while its contents are read, so references inside are recorded with a
    // null base and marked after this call.
    GameObject& root = MakeObject(pj, prefabFile, "", parent, nullptr);
    for (size_t i = firstPending; i < ctx.pending().size(); ++i) {
      auto& p = ctx.pending()[i];
      // An entry with a base came from a prefab nested in this one, whose own call has already
      // marked it, so it keeps the inner root. The file name is added here too, as the path alone
      // would later be taken as one in the outer file.
      if (p.base == nullptr) {
        p.base = &root;
        p.where = prefabFile + ": " + p.where;
      }
    }
    return root;
  }

  // "path/inside:Type.field" (no path = the instance root) → value.
  void ApplyOverrides(GameObject& root, const nlohmann::json& overrides, const std::string& file,
                      const std::string& where, GameObject* base) {
    if (!overrides.is_object()) Fail(file, where, "expected an object of \"[path:]Type.field\": value");
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      const std::string key = it.key();
      const std::string ow = where + "/" + key;
      // "Root/Body:Rigidbody.mass" splits into path "Root/Body", type "Rigidbody" and field
      // "mass". Without a colon, as in "WobController.useControls", the path is empty and the
      // instance root is meant.
      const size_t colon = key.find(':');
      const std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
      const std::string member = colon == std::string::npos ? key : key.substr(colon + 1);
      const size_t dot = member.find('.');
      if (dot == std::string::npos) Fail(file, ow, "expected \"[path:]Type.field\"");
      const std::string typeName = member.substr(0, dot);
      const std::string fieldName = member.substr(dot + 1);
      Transform* t = path.empty() ? &root.transform() : root.transform().Find(path);
      if (t == nullptr) Fail(file, ow, "the prefab has no object " + ValueText::Quoted(path));
      const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
      if (type == nullptr) Fail(file, ow, "unknown component type " + ValueText::Quoted(typeName));
      Component* target = nullptr;
      for (const auto& c : t->gameObject().components()) {
        // The first component of the type takes the value; a second one on the same object keeps
        // its own.
        if (c->typeInfo() == type) {
          target = c.get();
          break;
        }
      }
      if (target == nullptr) Fail(file, ow, ValueText::Quoted(t->gameObject().name) + " has no " + typeName);
      // A reference written in an override is a path in the file that holds the override, so it
      // gets that file's base and not the prefab root.
      ctx.currentBase = base;
      SetField(*target, *type, fieldName, it.value(), file, ow);
    }
  }

  // The loader's own overrides, after everything the files say.
  void ApplyLoaderOverrides(const std::string& file) {
    // Runs through the overrides in the order they were added, so for the same field the later one
    // wins. Unlike a prefab override, it reaches every matching component on the objects in made,
    // and finding none is no error.
    for (const FieldOverride& o : loader.overrides_) {
      for (GameObject* object : made) {
        for (const auto& c : object->components()) {
          const TypeInfo* type = c->typeInfo();
          if (type == nullptr || type->name != o.typeName) continue;
          SetField(*c, *type, o.fieldName, o.value, file,
                   "the override of " + o.typeName + "." + o.fieldName + " on '" + object->Path() + "'");
        }
      }
    }
  }

  // Needs the complete tree and every base marked, so it comes last. Any entry without a target
  // fails the load.
  void ResolveReferences(const std::string& file) {
    for (const auto& p : ctx.pending()) {
      GameObject* target = nullptr;
      // With a base, the path starts at that prefab root and "." is the root itself; without one,
      // the whole scene is searched.
      if (p.base != nullptr) {
        if (p.path == ".") {
          target = p.base;
        } else if (Transform* t = p.base->transform().Find(p.path)) {
          target = &t->gameObject();
        }
      } else {
        target = scene.Find(p.path);
      }
      // Entries from a prefab already start with their file name, recognised by the ": "; the
      // others get the name of the file being loaded.
      const std::string where = ValueText::Line(p.where.find(": ") != std::string::npos ? p.where : file + ": " + p.where);
      if (target == nullptr) throw SceneLoadError(where + ": no object at path " + ValueText::Quoted(p.path));
      try {
        p.resolve(target);
      } catch (const FieldError& e) {
        throw SceneLoadError(where + ": " + e.what());
      }
    }
    ctx.pending().clear();
  }

  // Undoes a failed load: nothing made here has woken, so removing it is enough.
  void Discard() {
    for (GameObject* o : made) {
      // Only the tops of the new trees are destroyed, relying on Destroy to take their descendants
      // along. A top has no parent, or one that this load didn't make, as when Instantiate hangs a
      // prefab under an existing object.
      if (o->transform().parent() == nullptr || std::find(made.begin(), made.end(),
                                                          &o->transform().parent()->gameObject()) == made.end()) {
        scene.Destroy(*o);
      }
    }
    scene.FlushDestroys();
  }
};

SceneLoader::SceneLoader(std::string assetRoot) : assetRoot_(std::move(assetRoot)) {}

// Appends without replacing: a second value for the same field is kept after the first and applied
// after it.
void SceneLoader::OverrideField(const std::string& typeName, const std::string& fieldName, nlohmann::json value) {
  overrides_.push_back({typeName, fieldName, std::move(value)});
}

// Anything longer than ".json" that ends in it is returned unchanged, folders included, and is not
// looked up under the asset root. Other input must be a bare name: "arena" passes, "levels/arena"
// throws.
std::string SceneLoader::ResolveScenePath(const std::string& nameOrPath) const {
  if (nameOrPath.size() > 5 && nameOrPath.substr(nameOrPath.size() - 5) == ".json") return nameOrPath;
  if (nameOrPath.empty() || nameOrPath.find('/') != std::string::npos || nameOrPath.find("..") != std::string::npos) {
    throw SceneLoadError(ValueText::Quoted(nameOrPath) + " is not a scene name or the path of a .json file");
  }
  return (fs::path(assetRoot_) / "scenes" / (nameOrPath + ".json")).string();
}

std::unique_ptr<Scene> SceneLoader::Load(const std::string& nameOrPath) const {
  const std::string path = ResolveScenePath(nameOrPath);
  const nlohmann::json root = JsonFile::Read(path);
  // The scene is named after the file without folder or extension: "assets/scenes/arena.json"
  // gives "arena".
  auto scene = std::make_unique<Scene>(fs::path(path).stem().string());
  LoadInto(*scene, root, path);
  return scene;
}

// No file is opened for fileName; it supplies the scene's name and the file part of error
// messages.
std::unique_ptr<Scene> SceneLoader::LoadText(const std::string& text, const std::string& fileName) const {
  const nlohmann::json root = JsonFile::Parse(text, fileName);
  auto scene = std::make_unique<Scene>(fs::path(fileName).stem().string());
  LoadInto(*scene, root, fileName);
  return scene;
}

void SceneLoader::LoadInto(Scene& scene, const nlohmann::json& root, const std::string& fileName) const {
  // A scene that already has an asset root keeps it.
  if (scene.assetRoot().empty()) scene.SetAssetRoot(assetRoot_);
  Build build(*this, scene);
  scene.SuspendLifecycle();
  try {
    if (!root.is_object()) build.Fail(fileName, "/", "expected an object with \"objects\"");
    // "scene" is accepted as a top-level key, but its value is not read here.
    for (auto it = root.begin(); it != root.end(); ++it) {
      if (it.key() != "objects" && it.key() != "scene") build.Fail(fileName, "/" + it.key(), "unknown key " + ValueText::Quoted(it.key()));
    }
    if (!root.contains("objects") || !root["objects"].is_array()) build.Fail(fileName, "/objects", "expected an array of objects");
    const auto& objects = root["objects"];
    for (size_t i = 0; i < objects.size(); ++i) build.MakeObject(objects[i], fileName, "/objects/" + std::to_string(i), nullptr, nullptr);
    // Overrides go before references, because setting a field may add another reference to
    // resolve.
    build.ApplyLoaderOverrides(fileName);
    build.ResolveReferences(fileName);
  } catch (...) {
    // Discard must run while the lifecycle is still suspended; resuming first could wake
    // components of a half-built scene.
    build.Discard();
    scene.ResumeLifecycle();
    throw;
  }
  // Outside the try block, so an exception thrown while resuming does not discard the finished
  // objects.
  scene.ResumeLifecycle();
}

GameObject& SceneLoader::Instantiate(Scene& scene, const std::string& prefabName, Transform* parent) const {
  Build build(*this, scene);
  scene.SuspendLifecycle();
  GameObject* made = nullptr;
  try {
    // A one-key instance object sends the request through the same checks as a prefab in a scene
    // file. Errors show "Instantiate" in place of a file name, so a bad name is reported at
    // "Instantiate: /prefab".
    made = &build.MakePrefabInstance(nlohmann::json{{"prefab", prefabName}}, "Instantiate", "", parent, nullptr);
    build.ApplyLoaderOverrides("Instantiate");
    build.ResolveReferences("Instantiate");
  } catch (...) {
    build.Discard();
    scene.ResumeLifecycle();
    throw;
  }
  scene.ResumeLifecycle();
  return *made;
}

}  // namespace tumble
