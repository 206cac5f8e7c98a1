// Physics components authored in scene files: every field reads, bad values fail the load clearly.

#include <string>

#include <gtest/gtest.h>

#include "PhysicsTest.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/FixedJoint.h"
#include "platform/reflect/SceneLoadError.h"

namespace tumble::test {
namespace {

using PhysicsSceneData = PhysicsTest;

// An upper arm hanging from a fixed shoulder, its elbow driven to hold the forearm level.
constexpr const char* kArm = R"({ "objects": [
  { "name": "Shoulder", "position": [0, 2, 0],
    "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider", "radius": 0.05 } ],
    "children": [
      { "name": "UpperArm", "position": [0, -0.2, 0],
        "components": [
          { "type": "Rigidbody", "mass": 1.5, "angularDrag": 0.05, "maxAngularVelocity": 7,
            "constraints": ["FreezePositionZ"] },
          { "type": "CapsuleCollider", "radius": 0.045, "height": 0.4, "direction": 1, "friction": 0.6 },
          { "type": "ConfigurableJoint", "connectedBody": "Shoulder", "anchor": [0, 0.2, 0],
            "axis": [0, -1, 0], "secondaryAxis": [1, 0, 0],
            "xMotion": "Locked", "yMotion": "Locked", "zMotion": "Locked",
            "angularXMotion": "Limited", "lowAngularXLimit": -30, "highAngularXLimit": 30,
            "angularYMotion": "Free", "angularZMotion": "Free",
            "targetRotation": [0, 0, 0, 1],
            "angularXDrive": { "positionSpring": 500, "positionDamper": 0, "maximumForce": "Infinity" },
            "angularYZDrive": { "positionSpring": 500, "positionDamper": 5, "maximumForce": 1000 } } ],
        "children": [
          { "name": "LowerArm", "position": [0.2, -0.2, 0],
            "components": [
              { "type": "Rigidbody", "mass": 1 },
              { "type": "BoxCollider", "size": [0.4, 0.08, 0.08], "center": [0, 0, 0] },
              { "type": "FixedJoint", "connectedBody": "Shoulder/UpperArm" } ] } ] } ] } ] })";

TEST_F(PhysicsSceneData, JointedArmLoadsWithEveryFieldAndHolds) {
  Load(kArm);
  // Objects are found by their path of names from the top of the scene, the same form that
  // connectedBody uses in the file.
  GameObject* upper = scene().Find("Shoulder/UpperArm");
  GameObject* lower = scene().Find("Shoulder/UpperArm/LowerArm");
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  auto* joint = upper->GetComponent<ConfigurableJoint>();
  ASSERT_NE(joint, nullptr);
  // The file names an object, but the loaded reference must lead to that object's Rigidbody
  // component.
  EXPECT_EQ(joint->connectedBody.TryGet(), scene().Find("Shoulder")->GetComponent<Rigidbody>());
  EXPECT_EQ(joint->angularXMotion, ConfigurableJointMotion::Limited);
  EXPECT_FLOAT_EQ(joint->lowAngularXLimit, -30);
  // JSON has no literal for infinity, so the file spells it as the string "Infinity" and the
  // loader must turn that into the float value.
  EXPECT_EQ(joint->angularXDrive, (JointDrive{500, 0, Mathf::kInfinity}));
  EXPECT_EQ(joint->angularYZDrive, (JointDrive{500, 5, 1000}));
  auto* body = upper->GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(body->mass, 1.5f);
  EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezePositionZ);
  EXPECT_EQ(upper->GetComponent<CapsuleCollider>()->direction, 1);
  // The path "Shoulder/UpperArm" is resolved from the top of the scene and not relative to the
  // forearm that holds the joint.
  EXPECT_EQ(lower->GetComponent<FixedJoint>()->connectedBody.TryGet(), body);

  const Vector3 start = lower->transform().position();
  // The forearm's centre is 0.2 m to the side of the shoulder, so its 1 kg pulls with about 2 N·m.
  // That turn is about world z, at right angles to the joint's X axis (0, -1, 0), so it is the YZ
  // drive with its spring of 500 that has to resist it. Without support the arm would drop far
  // more than the 5 cm allowed in two seconds.
  StepSeconds(2);
  // The elbow's drive holds the arm against gravity; the fixed joint keeps the forearm on.
  EXPECT_LT(Vector3::Distance(lower->transform().position(), start), 0.05f);
  EXPECT_NE(lower->GetComponent<FixedJoint>(), nullptr);
}

// Reads fields through their type information, the reverse way of loading. The values must come
// back in a form the loader accepts, so infinity is the string again and a body reference is a
// path.
TEST_F(PhysicsSceneData, WritesItsFieldsBackAsSceneData) {
  Load(kArm);
  auto* joint = scene().Find("Shoulder/UpperArm")->GetComponent<ConfigurableJoint>();
  const TypeInfo* type = joint->typeInfo();
  ASSERT_NE(type, nullptr);
  // A damper of 0 is written out too rather than dropped. The comparison is by value, so 500 here
  // matches a stored 500.0.
  EXPECT_EQ(type->FindField("angularXDrive")->Get(*joint),
            (nlohmann::json{{"positionSpring", 500}, {"positionDamper", 0}, {"maximumForce", "Infinity"}}));
  EXPECT_EQ(type->FindField("connectedBody")->Get(*joint), "Shoulder");
  auto* body = scene().Find("Shoulder/UpperArm")->GetComponent<Rigidbody>();
  // The file gave an array with one name; a single flag comes back as a plain string.
  EXPECT_EQ(body->typeInfo()->FindField("constraints")->Get(*body), "FreezePositionZ");
  // Velocity can be read through the type information but not set from a file. The table of bad
  // values below has the matching case, where a scene that gives it fails to load.
  EXPECT_EQ(body->typeInfo()->FindField("velocity")->access, FieldAccess::ReadOnly);
}

// Both where and message are searched for within the error text, so a fragment is enough and the
// rest of the wording may change freely.
struct BadCase {
  const char* component;  // one component of an object at /objects/0
  const char* where;
  const char* message;
};

TEST_F(PhysicsSceneData, BadPhysicsValuesFailTheLoadWithAClearMessage) {
  // The rows cover wrong JSON types, unknown keys and names, references that lead nowhere,
  // read-only state and numbers out of range. The last kind has two limits: 1e39 does not fit a
  // float, whose largest value is about 3.4e38, while a mass of 3.4e38 does fit and must fail on
  // the field's own upper bound of 1e9.
  const BadCase cases[] = {
      {R"({"type": "ConfigurableJoint", "angularXDrive": 500})", "/objects/0/components/1/angularXDrive",
       "expected a drive {\"positionSpring\": number"},
      {R"({"type": "ConfigurableJoint", "angularYZDrive": {"positionSpring": -5}})",
       "/objects/0/components/1/angularYZDrive", "expected positionSpring to be a number >= 0"},
      {R"({"type": "ConfigurableJoint", "angularXDrive": {"spring": 5}})", "/objects/0/components/1/angularXDrive",
       "unknown drive key 'spring'"},
      {R"({"type": "ConstantForce", "mode": "Sideways"})", "/objects/0/components/1/mode",
       "expected one of \"Force\", \"Acceleration\", \"Impulse\", \"VelocityChange\", got \"Sideways\""},
      {R"({"type": "ConfigurableJoint", "xMotion": "Loose"})", "/objects/0/components/1/xMotion",
       "expected one of \"Locked\", \"Limited\", \"Free\""},
      {R"({"type": "Rigidbody", "constraints": ["FreezeEverything"]})", "/objects/0/components/1/constraints",
       "got \"FreezeEverything\""},
      // A name from the file is quoted and escaped, so the message stays one line.
      {R"({"type": "Rigidbody", "constraints": "Freeze\nAll"})", "/objects/0/components/1/constraints",
       "got \"Freeze\\nAll\""},
      {R"({"type": "FixedJoint", "connectedBody": "Nowhere"})", "/objects/0/components/1/connectedBody",
       "no object at path 'Nowhere'"},
      {R"({"type": "FixedJoint", "connectedBody": 3})", "/objects/0/components/1/connectedBody",
       "expected an object path or null"},
      {R"({"type": "Rigidbody", "velocity": [1, 0, 0]})", "/objects/0/components/1/velocity",
       "'velocity' of Rigidbody is state"},
      // Values that once loaded silently and turned the whole scene NaN.
      {R"({"type": "SphereCollider", "radius": 1e12})", "/objects/0/components/1/radius",
       "expected a number from 0 to 10000, got 1e+12"},
      {R"({"type": "BoxCollider", "size": [1, 1e39, 1]})", "/objects/0/components/1/size", "within the float range"},
      {R"({"type": "CapsuleCollider", "height": -2})", "/objects/0/components/1/height", "from 0 to 10000, got -2"},
      {R"({"type": "Rigidbody", "mass": 3.4e38})", "/objects/0/components/1/mass", "from 1e-07 to 1e+09, got 3.4e+38"},
      {R"({"type": "ConfigurableJoint", "angularXDrive": {"positionSpring": 1e39}})",
       "/objects/0/components/1/angularXDrive", "positionSpring to be a number >= 0 within the float range, got 1e+39"},
      {R"({"type": "BoxCollider", "center": [0, 0, 1e39]})", "/objects/0/components/1/center", "within the float range"},
  };
  for (const BadCase& c : cases) {
    // The Rigidbody comes first in the list, so the component under test has index 1, which is why
    // the expected paths contain /components/1.
    const std::string text = std::string(R"({"objects": [{"name": "Thing", "components": [{"type": "Rigidbody"}, )") +
                             c.component + "]}]}";
    try {
      Load(text);
      // Reached only when the load did not throw. It records the failure without leaving the test,
      // so the remaining rows still run.
      ADD_FAILURE() << "loaded: " << c.component;
    } catch (const SceneLoadError& e) {
      const std::string what = e.what();
      // The error must name the file and then the JSON path of the offending field, for example
      // "test.json: /objects/0/components/1/mass". The whole text is printed on a mismatch.
      EXPECT_NE(what.find(std::string("test.json: ") + c.where), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace tumble::test
