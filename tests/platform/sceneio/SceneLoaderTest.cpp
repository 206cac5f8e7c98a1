/*
 * Exercises scene, prefab and project settings loading against a scratch asset folder made afresh
 * for each test. A probe component registered with the type registry gives the loader fields,
 * references, a binding and a state value to fill, and records what it saw when it woke. Tests
 * feed JSON as inline text or as files, then check either the resulting objects or the text of the
 * SceneLoadError. A shared wake counter ties the two halves together: good loads wake the expected
 * number of probes, and refused text must wake none. Its value depends on being zeroed before each
 * measured load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/LayerMask.h"
#include "platform/core/Scene.h"
#include "platform/reflect/OperationBinding.h"
#include "platform/reflect/SceneLoadError.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble {
namespace {

// A global, because the loader creates the probes and a refused load hands back no scene to look
// at. SetUp zeroes it, and the loops over bad input zero it again for each case.
int gAwakes = 0;

// Test component with one member for each kind of value the loader has to convert: number, bool,
// string, vector, quaternion, object reference, component reference, list and binding. The
// defaults differ from the values the first test loads, so a field the loader skipped would show.
class Probe : public Component {
 public:
  float speed = 1.5f;
  bool flag = false;
  std::string label = "none";
  Vector3 offset;
  Quaternion turn;
  Ref<GameObject> target;
  Ref<Probe> peer;
  List<float> weights;
  OperationBinding onTap;
  // Registered as State rather than Field, so it is visible to reflection while scene data that
  // names it is refused.
  int taps = 0;
  // Stays -1 until Awake runs, then becomes 1 if target was already resolved or 0 if it was not.
  int seenAtAwake = -1;
  // A copy taken in Awake. Comparing it with label tells a value set before waking from one
  // patched in afterwards.
  std::string labelAtAwake;

  void Awake() override {
    ++gAwakes;
    // Every field and reference is in place before anything wakes.
    seenAtAwake = target ? 1 : 0;
    labelAtAwake = label;
  }
  // Adds its argument instead of counting calls, so the total in taps also proves which argument
  // the binding passed.
  void Tap(int n) { taps += n; }

  // These strings are the keys the JSON uses and the names error messages quote, so renaming one
  // breaks the inline scenes and expected texts below. The two values recorded at Awake are left
  // out because scene data has no business with them.
  static void Reflect(TypeBuilder<Probe>& t) {
    t.Field("speed", &Probe::speed)
        .Field("flag", &Probe::flag)
        .Field("label", &Probe::label)
        .Field("offset", &Probe::offset)
        .Field("turn", &Probe::turn)
        .Field("target", &Probe::target)
        .Field("peer", &Probe::peer)
        .Field("weights", &Probe::weights)
        .Field("onTap", &Probe::onTap)
        .State("taps", &Probe::taps)
        .Operation("Tap", &Probe::Tap);
  }
};

// Gives each test its own asset root with the prefabs and scenes folders the loader looks in, plus
// one ready prefab named pair.
class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::Instance().Register<Probe>("Probe");
    // Layer names are shared static state, so they are reset before layer 8 is named. Afterwards
    // "Ground" resolves to 8 while a name such as "Lava" stays unknown.
    LayerMask::ResetToDefaults();
    LayerMask::SetLayerName(8, "Ground");
    gAwakes = 0;
    // The process id keeps test processes running at the same time out of each other's folders.
    root = std::filesystem::temp_directory_path() / ("tumble_sceneio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "prefabs");
    std::filesystem::create_directories(root / "scenes");
    // The root and its child Left each carry a Probe, so one instance adds two wakes. The root
    // points down to Left and Left points back up with ".". The // line inside the JSON also
    // requires the prefab reader to accept comments.
    Write("prefabs/pair.json", R"({
      // a two-part prefab whose references are relative to its root
      "name": "Pair",
      "components": [ { "type": "Probe", "target": "Left", "peer": "Left" } ],
      "children": [ { "name": "Left", "components": [ { "type": "Probe", "target": "." } ] } ]
    })");
  }
  // Removes symbolic links themselves without following them, which matters for the test that
  // links to a device.
  void TearDown() override { std::filesystem::remove_all(root); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // loader opens it. Writing the same path again replaces the content, and the parent folder must
  // already exist.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

  std::filesystem::path root;
};

TEST_F(SceneLoaderTest, LoadsObjectsFieldsReferencesPrefabsAndOverrides) {
  SceneLoader loader(root.string());
  // Ground comes first in the list yet refers to Player and Player/Left, which come later and
  // partly out of a prefab. References can therefore be resolved only once all the objects exist.
  auto scene = loader.LoadText(R"({
    "objects": [
      { "name": "Ground", "layer": "Ground", "tag": "Floor", "position": [0, -1, 0],
        "rotation": {"euler": [0, 90, 0]},
        "components": [ { "type": "Probe", "speed": 4, "flag": true, "label": "ground",
                          "offset": [1, 2, 3], "turn": [0.5, 0, 0, 1], "weights": [0.25, 0.5],
                          "target": "Player/Left", "peer": "Player",
                          "onTap": {"target": "Player", "component": "Probe", "operation": "Tap", "argument": 3} } ] },
      { "prefab": "pair", "name": "Player", "position": [5, 0, 0],
        "overrides": { "Probe.speed": 9, "Left:Probe.label": "left hand" } },
      { "name": "Hidden", "active": false, "components": [ { "type": "Probe" } ] }
    ]
  })", "inline.json");

  GameObject* ground = scene->Find("Ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->layer, 8);
  EXPECT_EQ(ground->tag, "Floor");
  // The 90 degree turn about Y swings the forward axis onto +X. The tolerance absorbs rounding in
  // the conversion from euler angles.
  EXPECT_NEAR(ground->transform().forward().x, 1.0f, 1e-5f);
  auto* p = ground->GetComponent<Probe>();
  EXPECT_EQ(p->speed, 4.0f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->offset, (Vector3{1, 2, 3}));
  // The squared length is 0.25 + 1 = 1.25, so this is not a unit quaternion. Normalizing on load
  // would give about (0.447, 0, 0, 0.894) and fail here.
  EXPECT_EQ(p->turn, (Quaternion{0.5f, 0, 0, 1}));  // kept as written
  ASSERT_EQ(p->weights.size(), 2u);
  EXPECT_EQ(p->target.TryGet(), scene->Find("Player/Left"));
  EXPECT_EQ(p->seenAtAwake, 1);

  auto* player = scene->Find("Player")->GetComponent<Probe>();
  // An override key without an object path applies to the prefab's root.
  EXPECT_EQ(player->speed, 9.0f);
  // The prefab says just "Left", which is looked up under this instance's root even though the
  // instance was renamed to Player.
  EXPECT_EQ(player->target.TryGet(), scene->Find("Player/Left"));
  EXPECT_EQ(player->peer.TryGet(), scene->Find("Player/Left")->GetComponent<Probe>());
  // In "Left:Probe.label" the part before the colon is the object's path inside the prefab,
  // followed by the component type and the field.
  EXPECT_EQ(scene->Find("Player/Left")->GetComponent<Probe>()->label, "left hand");
  // "." names the prefab root, not the object that holds the component, so Left refers to Player.
  EXPECT_EQ(scene->Find("Player/Left")->GetComponent<Probe>()->target.TryGet(), scene->Find("Player"));
  EXPECT_EQ(p->peer.TryGet(), player);

  p->onTap.Invoke();
  // The total started at 0 and the binding carries the argument 3, so one Invoke on Ground's
  // binding leaves 3 on Player.
  EXPECT_EQ(player->taps, 3);
  // The three are Ground, Player and Player/Left.
  EXPECT_EQ(gAwakes, 3);  // the inactive object's component waits
  scene->Find("Hidden")->SetActive(true);
  EXPECT_EQ(gAwakes, 4);
}

// Each row pairs one broken text with a fragment its message must contain, usually the path to the
// offending value followed by what was expected there.
TEST_F(SceneLoaderTest, EveryMalformedFileFailsWholeWithOneClearMessage) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"syntax error", "{\n  \"objects\": [\n    { \"name\": \"A\" ,, }\n  ]\n}", "bad.json:3:"},
      {"not an object list", R"({"objects": 3})", "/objects: expected an array of objects"},
      {"unknown top key", R"({"objects": [], "extra": 1})", "/extra: unknown key 'extra'"},
      {"unknown component type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "/objects/0/components/0/type: unknown component type 'Nope'"},
      {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "sped": 1}]}]})",
       "/objects/0/components/0/sped: Probe has no field 'sped'"},
      {"bad field type", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": "fast"}]}]})",
       "/objects/0/components/0/speed: expected a number, got a string"},
      {"bad vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
       "/objects/0/position: expected a vector [x, y, z], got an array of 2"},
      {"state is not scene data", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "taps": 1}]}]})",
       "'taps' of Probe is state, not set by scene data"},
      {"dangling reference",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "B/C"}]}]})",
       "/objects/0/components/0/target: no object at path 'B/C'"},
      {"reference to the wrong type",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "peer": "B"}]}, {"name": "B"}]})",
       "the object 'B' has no component of the referenced type"},
      {"unknown layer", R"({"objects": [{"name": "A", "layer": "Lava"}]})", "/objects/0/layer: expected a layer name"},
      {"missing prefab", R"({"objects": [{"prefab": "ghost"}]})", "/objects/0/prefab: no prefab file"},
      {"prefab name escaping the folder", R"({"objects": [{"prefab": "../scenes/x"}]})",
       "expected a prefab name from assets/prefabs"},
      {"bad override path", R"({"objects": [{"prefab": "pair", "overrides": {"Right:Probe.speed": 1}}]})",
       "the prefab has no object 'Right'"},
      {"unknown binding operation",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "onTap": {"target": "A", "component": "Probe", "operation": "Smash"}}]}]})",
       "Probe has no operation 'Smash'"},
      {"binding argument of the wrong kind",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "onTap": {"target": "A", "component": "Probe", "operation": "Tap", "argument": true}}]}]})",
       "'Tap' takes an int argument"},
      // Numbers must survive the conversion to float, or they turn into infinity and NaN.
      {"a position beyond the float range", R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
       "/objects/0/position: expected a vector [x, y, z] within the float range, got 1e+39"},
      {"a rotation beyond the float range", R"({"objects": [{"name": "A", "rotation": [0, 1e39, 0, 1]}]})",
       "/objects/0/rotation: expected a rotation"},
      {"euler angles beyond the float range", R"({"objects": [{"name": "A", "rotation": {"euler": [0, -1e39, 0]}}]})",
       "within the float range"},
      {"a scale beyond the float range", R"({"objects": [{"name": "A", "scale": [1, 1e39, 1]}]})",
       "/objects/0/scale: expected a vector [x, y, z] within the float range"},
      {"a scale the physics cannot hold", R"({"objects": [{"name": "A", "scale": [1, 1e5, 1]}]})",
       "/objects/0/scale: expected each component from -10000 to 10000, got [1, 1e+05, 1]"},
      {"a float field beyond the float range",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": -3.5e38}]}]})",
       "/objects/0/components/0/speed: expected a number within the float range, got -3.5e+38"},
      {"a list element beyond the float range",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "weights": [1, 1e300]}]}]})",
       "/objects/0/components/0/weights: expected a number within the float range"},
      {"a number beyond double", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
       "bad.json: number overflow parsing '1e400'"},
      {"a layer past 32 bits", R"({"objects": [{"name": "A", "layer": 4294967297}]})",
       "/objects/0/layer: expected a layer name or a number 0..31, got 4294967297"},
      {"a binding argument past 32 bits",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "onTap": {"target": "A", "component": "Probe", "operation": "Tap", "argument": 4294967297}}]}]})",
       "expected an integer from -2147483648 to 2147483647, got 4294967297"},
      // What came from the file is escaped, so the message stays one whole line.
      {"a newline in a key", "{\"objects\": [], \"two\\nlines\": 1}", "/two\\nlines: unknown key 'two\\nlines'"},
      {"a NUL in a key", R"({"objects": [], "cut\u0000here": 1})", "unknown key 'cut\\u0000here'"},
      {"a NUL in a type name", R"({"objects": [{"name": "A", "components": [{"type": "Pro\u0000be"}]}]})",
       "unknown component type 'Pro\\u0000be'"},
  };
  SceneLoader loader(root.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gAwakes = 0;
    try {
      // Returning from this call is the failure. ADD_FAILURE does not stop the test, so the
      // remaining rows still run.
      loader.LoadText(c.text, "bad.json");
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
      // rfind with position 0 can match only at the start, so this demands that the message begin
      // with the name passed to LoadText.
      EXPECT_EQ(what.rfind("bad.json", 0), 0u) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
    // Some rows, such as the dangling reference, are well-formed JSON with known types and fail
    // only on lookup. Even then no Awake may have run.
    EXPECT_EQ(gAwakes, 0);  // nothing woke
  }
}

TEST_F(SceneLoaderTest, LoaderOverridesWinOverEveryFileBeforeAnythingWakes) {
  SceneLoader loader(root.string());
  // Keyed by component type and field with no object path, so it reaches each Probe the loader
  // creates.
  loader.OverrideField("Probe", "label", "from the command line");
  auto scene = loader.LoadText(R"({
    "objects": [
      { "name": "A", "components": [ { "type": "Probe", "label": "scene" } ] },
      { "prefab": "pair", "name": "Player", "overrides": { "Left:Probe.label": "prefab override" } }
    ]
  })", "inline.json");
  // The three objects cover the three places a label can come from: A has it in the scene,
  // Player/Left from a prefab override, and Player from the member's default.
  for (const char* path : {"A", "Player", "Player/Left"}) {
    const Probe* p = scene->Find(path)->GetComponent<Probe>();
    EXPECT_EQ(p->label, "from the command line") << path;
    EXPECT_EQ(p->labelAtAwake, "from the command line") << path;
  }
  // The override belongs to the loader rather than to one load, so it also applies to prefabs
  // added later.
  GameObject& made = loader.Instantiate(*scene, "pair");
  EXPECT_EQ(made.GetComponent<Probe>()->labelAtAwake, "from the command line");
  // A load without such a component has nothing to check.
  EXPECT_NO_THROW(loader.LoadText(R"({"objects": [{"name": "Empty"}]})", "empty.json"));
}

TEST_F(SceneLoaderTest, BadLoaderOverridesFailTheLoadNamingTheOverride) {
  struct Case {
    const char* field;
    nlohmann::json value;
    const char* expected;
  };
  // In order: a misspelled field, a state value and a value of the wrong JSON type.
  const Case cases[] = {
      {"lable", "x", "the override of Probe.lable on 'A': Probe has no field 'lable'"},
      {"taps", 3, "'taps' of Probe is state, not set by scene data"},
      {"speed", "fast", "the override of Probe.speed on 'A': expected a number"},
  };
  for (const Case& c : cases) {
    // Overrides stay with their loader, so a new one per case keeps an earlier bad override from
    // causing the next failure.
    SceneLoader loader(root.string());
    // This sits outside the try block, so a bad override must be accepted here and reported by the
    // load that applies it.
    loader.OverrideField("Probe", c.field, c.value);
    gAwakes = 0;
    try {
      loader.LoadText(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})", "bad.json");
      ADD_FAILURE() << c.field;
    } catch (const SceneLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_EQ(gAwakes, 0);
  }
}

// Wraps inner in depth copies of open and close. Nested("[", "1", "]", 3) gives [[[1]]].
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Depth counts arrays and objects alike, so each level of children costs two. The accepted text at
// the end has 2 for the outer object and its list, 30 x 2 = 60 for the children and 1 for the
// innermost object, 63 in all against a bound of 64.
TEST_F(SceneLoaderTest, DeepNestingIsRefusedBeforeAnythingRecursesOnIt) {
  SceneLoader loader(root.string());
  // 14,000 levels of children once overflowed the stack while the objects were built.
  const std::string deepChildren = R"({"objects": [)" +
                                   Nested(R"({"name": "A", "children": [)", R"({"name": "B"})", "]}", 14000) + "]}";
  // A mesh's description is its cache key; dumping 60,000 levels overflowed too.
  const std::string deepMesh = R"({"objects": [{"name": "A", "components": [{"type": "Probe", "weights": )" +
                               Nested("[", "1", "]", 60000) + "}]}]}";
  for (const std::string& text : {deepChildren, deepMesh}) {
    try {
      loader.LoadText(text, "deep.json");
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
      // Both texts must give exactly this message, although one nests objects and the other a
      // plain list. The refusal depends on depth alone, not on where it occurs.
      EXPECT_STREQ(e.what(), "deep.json: nesting deeper than 64 arrays and objects; expected a flatter file");
    }
  }
  // The real assets nest 16 levels at most; a file just inside the bound loads.
  EXPECT_NO_THROW(loader.LoadText(R"({"objects": [)" +
                                      Nested(R"({"name": "A", "children": [)", R"({"name": "B"})", "]}", 30) + "]}",
                                  "deep.json"));
}

TEST_F(SceneLoaderTest, RefusalsAreOneShortLineWhateverTheFileHolds) {
  SceneLoader loader(root.string());
  // Returns "loaded" when nothing was thrown, so an accepted text fails the comparisons below with
  // a readable value.
  const auto message = [&](const std::string& text) -> std::string {
    try {
      loader.LoadText(text, "odd.json");
    } catch (const SceneLoadError& e) {
      return e.what();
    }
    return "loaded";
  };
  // A 5 MB value is named by its start and its size.
  const std::string huge = message(R"({"objects": [{"name": "A", "components": [{"type": ")" + std::string(5 << 20, 'x') +
                                   R"("}]}]})");
  // The failure output is cut to 300 characters, or a regression would print the whole value into
  // the log.
  EXPECT_LT(huge.size(), 200u) << huge.substr(0, 300);
  // 5 << 20 is 5242880, the length of the type name in bytes.
  EXPECT_NE(huge.find("... (5242880 bytes)"), std::string::npos) << huge.substr(0, 300);

  // Anything after a NUL used to be ignored; a NUL anywhere is refused where it is.
  EXPECT_EQ(message(std::string("{\"objects\": []}\n\0trailing", 25)), "odd.json:2:1: a NUL byte; expected UTF-8 JSON text");
  // The length is passed explicitly because a string built from the literal alone would end at the
  // NUL. Columns count from 1: the name's opening quote is byte 23, A is 24 and the NUL is 25.
  EXPECT_EQ(message(std::string("{\"objects\": [{\"name\": \"A\0B\"}]}", 29)),
            "odd.json:1:25: a NUL byte; expected UTF-8 JSON text");
}

TEST_F(SceneLoaderTest, OnlyRegularFilesOfSaneSizeAreRead) {
  namespace fs = std::filesystem;
  SceneLoader loader(root.string());
  const auto message = [&](const std::string& path) -> std::string {
    try {
      loader.Load(path);
    } catch (const SceneLoadError& e) {
      return e.what();
    }
    return "loaded";
  };
  // The name ends in .json, so the refusal has to come from the kind of the entry and not from its
  // extension.
  fs::create_directory(root / "x.json");
  EXPECT_EQ(message((root / "x.json").string()), (root / "x.json").string() + ": is a folder, not a file");
  // A link to an endless device once read until memory ran out.
  fs::create_symlink("/dev/zero", root / "zero.json");
  // The link is judged by what it points to, and the message still names the path the caller gave.
  EXPECT_EQ(message((root / "zero.json").string()), (root / "zero.json").string() + ": is not a regular file");
  // The file has to exist before resize_file can extend it.
  std::ofstream(root / "big.json") << "{}";
  // 16 << 20 is 16777216 bytes; the extra byte makes this the smallest size over the limit.
  fs::resize_file(root / "big.json", (16u << 20) + 1);  // sparse: costs no disk
  EXPECT_EQ(message((root / "big.json").string()),
            (root / "big.json").string() + ": is larger than 16 MiB, the most a data file may hold");
  EXPECT_EQ(message((root / "none.json").string()), (root / "none.json").string() + ": cannot open the file (no such file)");
}

TEST_F(SceneLoaderTest, ScenesResolveByNameAndInstantiateAddsToARunningScene) {
  Write("scenes/tiny.json", R"({"objects": [{"name": "A"}]})");
  SceneLoader loader(root.string());
  // A bare name is looked up as scenes/tiny.json under the root, and that name becomes the scene's
  // name.
  auto scene = loader.Load("tiny");
  EXPECT_EQ(scene->name(), "tiny");
  ASSERT_NE(scene->Find("A"), nullptr);
  // A name that climbs out of the scenes folder must fail with the same error type as one that
  // does not exist.
  EXPECT_THROW(loader.Load("../etc/passwd"), SceneLoadError);
  EXPECT_THROW(loader.Load("absent"), SceneLoadError);

  GameObject& made = loader.Instantiate(*scene, "pair");
  // The reference must point at the Left of this new instance, found through the returned root.
  EXPECT_EQ(made.GetComponent<Probe>()->target.TryGet(), &made.transform().Find("Left")->gameObject());
  // Object A has no Probe, so both wakes come from the prefab's root and its Left. They have
  // already happened when Instantiate returns.
  EXPECT_EQ(gAwakes, 2);
  // A failed Instantiate must leave no half-built objects behind in the running scene, so the
  // count is taken just before it.
  const size_t before = scene->AllObjects().size();
  EXPECT_THROW(loader.Instantiate(*scene, "ghost"), SceneLoadError);
  EXPECT_EQ(scene->AllObjects().size(), before);
}

// The physics threads: 0 leaves the count to the machine; a bad count fails the file and
// leaves the settings as they were.
TEST_F(SceneLoaderTest, ProjectSettingsTakePhysicsThreadsAndRefuseBadCounts) {
  const std::string path = (root / "project.json").string();
  Write("project.json", R"({"physicsThreads": 3})");
  // A good value goes in first. With 3 in place, a refused file that reset or partly applied the
  // settings would be noticed.
  ProjectSettings::LoadFile(path);
  EXPECT_EQ(ProjectSettings::Current().physicsThreads, 3);
  // One below the range, one above it, a number written as a string, and a fraction.
  for (const char* bad : {R"({"physicsThreads": -1})", R"({"physicsThreads": 65})", R"({"physicsThreads": "4"})",
                          R"({"physicsThreads": 1.5})"}) {
    Write("project.json", bad);
    try {
      ProjectSettings::LoadFile(path);
      ADD_FAILURE() << bad;
    } catch (const SceneLoadError& e) {
      EXPECT_NE(std::string(e.what()).find("/physicsThreads: expected 0 (the cores available) or 1 to 64"),
                std::string::npos) << e.what();
    }
    EXPECT_EQ(ProjectSettings::Current().physicsThreads, 3) << bad;
  }
  // A file without the key puts the count back to 0 instead of keeping the earlier 3, so loading
  // replaces the settings rather than merging into them.
  Write("project.json", "{}");
  ProjectSettings::LoadFile(path);
  EXPECT_EQ(ProjectSettings::Current().physicsThreads, 0);
}

}  // namespace
}  // namespace tumble
