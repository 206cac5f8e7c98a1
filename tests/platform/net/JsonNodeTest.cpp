/*
 * Checks how JsonNode parses text, looks up members and turns values into integers. Bad text fails
 * at the parse and a lookup in a non-object fails at the lookup, both with JsonError, while an
 * absent member or an unusable value quietly reads as 0.
 */
#include "platform/net/JsonNode.h"

#include <gtest/gtest.h>

#include <string>

namespace tumble {
namespace {

TEST(NetJsonNodeTest, MemberReadsAsIntegerByTheLenientRules) {
  struct Case {
    const char* body;
    int expected;
  };
  // Fractions are cut toward zero, so -2.9 gives -2, and numeric text follows the same rule.
  // Values beyond the 32-bit range give 0, not a wrapped or clamped number: 2147483647 is kept,
  // 2147483648 is not. Of two members with one name the last counts.
  const Case cases[] = {
      {R"({"requtovonta": 2})", 2},
      {R"({"requtovonta": 3})", 3},
      {R"({"requtovonta": -7})", -7},
      {R"({"requtovonta": 2.9})", 2},
      {R"({"requtovonta": -2.9})", -2},
      {R"({"requtovonta": "2"})", 2},
      {R"({"requtovonta": " 3 "})", 3},
      {R"({"requtovonta": "+3"})", 3},
      {R"({"requtovonta": "2.9"})", 2},
      {R"({"requtovonta": "1e1"})", 10},
      {R"({"requtovonta": 2147483647})", 2147483647},
      {R"({"requtovonta": -2147483648})", -2147483648},
      {R"({"requtovonta": 2147483648})", 0},
      {R"({"requtovonta": 1e12})", 0},
      {R"({"requtovonta": "1e12"})", 0},
      {R"({"requtovonta": 18446744073709551615})", 0},
      {R"({"requtovonta": "two"})", 0},
      {R"({"requtovonta": "2x"})", 0},
      {R"({"requtovonta": ""})", 0},
      {R"({"requtovonta": "nan"})", 0},
      {R"({"requtovonta": "inf"})", 0},
      {R"({"requtovonta": true})", 0},
      {R"({"requtovonta": false})", 0},
      {R"({"requtovonta": null})", 0},
      {R"({"requtovonta": {}})", 0},
      {R"({"requtovonta": {"requtovonta": 2}})", 0},
      {R"({"requtovonta": [2]})", 0},
      {R"({})", 0},
      {R"({"other": 2})", 0},
      {R"({"requtovonta": 1, "requtovonta": 2})", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonNode::Parse(c.body)["requtovonta"].AsInt(), c.expected) << c.body;
  }
}

TEST(NetJsonNodeTest, LookupInSomethingNotAnObjectThrowsNamingIt) {
  struct Case {
    const char* body;
    const char* kind;
  };
  for (const Case& c : {Case{"2", "a number"}, Case{"[1, 2]", "an array"}, Case{R"("2")", "text"},
                        Case{"true", "a boolean"}, Case{"null", "null"}}) {
    const JsonNode root = JsonNode::Parse(c.body);
    try {
      (void)root["requtovonta"];
      // Reached only if the lookup did not throw.
      ADD_FAILURE() << c.body;
    } catch (const JsonError& e) {
      EXPECT_NE(std::string(e.what()).find(c.kind), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("requtovonta"), std::string::npos) << e.what();
    }
  }
  // An absent member is no error, and neither is looking further into it.
  EXPECT_FALSE(JsonNode::Parse("{}")["a"]["b"].exists());
}

TEST(NetJsonNodeTest, TextThatIsNotJsonThrowsAtTheParse) {
  // The last two are an object left open and a second value after a complete one; both must be
  // rejected.
  for (const char* body : {"", "requtovonta=2", "<html><body>Not Found</body></html>", R"({"requtovonta": 2)", "{} {}"}) {
    EXPECT_THROW(JsonNode::Parse(body), JsonError) << body;
  }
}

TEST(NetJsonNodeTest, NodesOutliveTheParsedRoot) {
  JsonNode member = JsonNode::Parse("{}");
  {
    const JsonNode root = JsonNode::Parse(R"({"requtovonta": {"inner": 5}})");
    // The root is destroyed at the closing brace, so the node itself has to keep the parsed data
    // alive.
    member = root["requtovonta"]["inner"];
  }
  EXPECT_EQ(member.AsInt(), 5);
}

}  // namespace
}  // namespace tumble
