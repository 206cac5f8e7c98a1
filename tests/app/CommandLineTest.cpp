/*
 * Tests CommandLine::Parse() from both sides: one long argument list that must be accepted in
 * full, and a table of lists that must be refused. A refusal is a std::invalid_argument whose
 * message contains the text given in the row, so a user learns which option was at fault. The
 * arguments are passed without a program name, and an empty list yields the defaults.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/CommandLine.h"

namespace tumble {
namespace {

TEST(AppCommandLineTest, ParsesTheRunningOptions) {
  // --trace has to be in the list, because --watch is refused without it.
  const CommandLine c = CommandLine::Parse({"--headless", "--scene", "arena", "--seconds", "2", "--frame-dt", "0.02",
                                            "--trace", "t.csv", "--watch", "A:position.y,B:active", "--watch", "C:active",
                                            "--log", "l.txt", "--data-dir", "d", "--language", "ru", "--input", "i.json",
                                            "--window", "1560x720", "--flag-address", "http://127.0.0.1:9000/flag",
                                            "--profile", "--graphics", "medium", "--threads", "2"});
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.scene, "arena");
  // The value is optional and is dereferenced without a check, so this line relies on --seconds
  // being in the list above.
  EXPECT_FLOAT_EQ(*c.seconds, 2.0f);
  EXPECT_FLOAT_EQ(c.frameDt, 0.02f);
  // One --watch may name several values separated by commas, and a repeated one adds to the list
  // instead of replacing it: two from the first and one from the second make three, in the order
  // given.
  EXPECT_EQ(c.watches, (std::vector<std::string>{"A:position.y", "B:active", "C:active"}));
  EXPECT_EQ(c.dataDir, "d");
  EXPECT_EQ(c.language, "ru");
  EXPECT_EQ(c.inputFile, "i.json");
  EXPECT_EQ(c.windowWidth, 1560);
  EXPECT_EQ(c.windowHeight, 720);
  EXPECT_EQ(c.flagAddress, "http://127.0.0.1:9000/flag");
  EXPECT_EQ(c.threads, 2);
  EXPECT_EQ(CommandLine::Parse({}).flagAddress, "") << "the scene's own address unless given";
  EXPECT_FALSE(CommandLine::Parse({}).threads) << "the project's setting unless given";
  EXPECT_TRUE(c.profile);
  EXPECT_EQ(c.graphics, GraphicsQuality::Medium);
}

TEST(AppCommandLineTest, RejectsBadOptionsWithAMessageNamingThem) {
  struct Case {
    std::vector<std::string> args;
    // Only a part of the message, so its wording may grow around this text without breaking the
    // row.
    const char* expected;
  };
  // A number must be plain decimal text from end to end, so a unit, a leading space, a plus sign
  // and hexadecimal are all refused. Values such as inf, nan and 1.6e17 must name the range from 0
  // to 1000000. The shorter "--seconds expects a number" is also the beginning of that range
  // message, so its rows would accept either. For --frame-dt being above zero is not enough, as
  // 1e-30 is refused too. In "10x720" one side below 64 is enough to refuse the size.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--graphics", "ultra"}, "--graphics expects auto, high, medium or low"},
      {{"--seconds"}, "--seconds expects a value"},
      {{"--seconds", "two"}, "--seconds expects a number"},
      {{"--seconds", "2s"}, "--seconds expects a number"},
      {{"--seconds", " 2"}, "--seconds expects a number"},
      {{"--seconds", "+2"}, "--seconds expects a number"},
      {{"--seconds", "0x2"}, "--seconds expects a number"},
      {{"--seconds", "1e99"}, "--seconds expects a number"},
      {{"--frame-dt", "0"}, "--frame-dt expects"},
      {{"--frame-dt", "1e-30"}, "--frame-dt expects"},
      {{"--seconds", "inf"}, "--seconds expects a number from 0 to 1000000"},
      {{"--seconds", "1.6e17"}, "--seconds expects a number from 0 to 1000000"},
      {{"--seconds", "nan"}, "--seconds expects a number from 0 to 1000000"},
      {{"--watch", "A:active"}, "--watch needs --trace"},
      {{"--frames", "3"}, "--frames needs --screenshot"},
      {{"--headless", "--screenshot", "x.png"}, "cannot be combined with --headless"},
      {{"--window", "1560"}, "--window expects WIDTHxHEIGHT, got '1560'"},
      {{"--window", "10x720"}, "--window expects a width and a height from 64"},
      {{"--window", "wide x720"}, "--window expects a whole number"},
      {{"--flag-address"}, "--flag-address expects a value"},
      {{"--threads", "0"}, "--threads expects 1 to 64"},
      {{"--threads", "65"}, "--threads expects 1 to 64"},
      {{"--threads", "two"}, "--threads expects a whole number"},
      {{"--flag-address", "file:///etc/passwd"}, "--flag-address expects an http:// or https:// address"},
      {{"--flag-address", "127.0.0.1:8765/flag"}, "--flag-address expects an http:// or https:// address"},
      {{"--record", "r.json", "--replay", "r.json"}, "--record and --replay exclude each other"},
      {{"--record", "r.json", "--input", "i.json"}, "a scripted run (--input) repeats without it"},
      {{"--replay", "r.json", "--seed", "7"}, "from the recording, not --seed"},
      {{"--scene", "arena", "--replay", "r.json"}, "from the recording, not --scene"},
  };
  for (const Case& c : cases) {
    try {
      CommandLine::Parse(c.args);
      // Reached only when Parse() accepts the arguments. It does not end the test, so the
      // remaining rows still run, whereas an exception of another type would leave the loop.
      ADD_FAILURE() << c.expected;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tumble
