/*
 * Checks the per-frame timing table and the profiler that feeds it. A stage is registered by name,
 * then within a frame Begin places it at a depth and Add gives it seconds; EndFrame closes the
 * frame with its total length. Run reports on the whole run and Recent on the last frames, both as
 * rows in milliseconds with a "frame" row first and the time no stage claimed last. The Profiler
 * tests reach the same table through nested ProfileScope objects and Record, using static state
 * that the fixture clears.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ProfileScope.h"
#include "platform/core/Profiler.h"
#include "platform/core/StageTimes.h"

namespace tumble {
namespace {

// Returns null when no row has the name. The pointer leads into rows, so for a temporary vector it
// must be used within the same expression.
const StageTimes::Row* Find(const std::vector<StageTimes::Row>& rows, const std::string& name) {
  for (const StageTimes::Row& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Indents by two spaces per depth, so comparing one list of strings checks order and nesting
// together.
std::vector<std::string> Names(const std::vector<StageTimes::Row>& rows) {
  std::vector<std::string> names;
  for (const StageTimes::Row& row : rows) names.push_back(std::string(2 * static_cast<size_t>(row.depth), ' ') + row.name);
  return names;
}

TEST(StageTimesTest, RowsFollowTheFrameOrderWhenAStageFirstRunsLater) {
  StageTimes t;
  const auto input = t.Stage("input");
  const auto physics = t.Stage("physics");
  const auto solve = t.Stage("solve");
  const auto update = t.Stage("update");
  // The first frame owes no physics step; the second does, between input and update.
  t.Begin(input, 1);
  t.Add(input, 0.001);
  t.Begin(update, 1);
  t.Add(update, 0.002);
  t.EndFrame(0.004);
  t.Begin(input, 1);
  t.Add(input, 0.001);
  t.Begin(physics, 1);
  // Depth 2 right after physics at depth 1 makes solve its child. The 0.004 s of physics includes
  // the 0.003 s of solve.
  t.Begin(solve, 2);
  t.Add(solve, 0.003);
  t.Add(physics, 0.004);
  t.Begin(update, 1);
  t.Add(update, 0.002);
  t.EndFrame(0.008);

  EXPECT_EQ(Names(t.Run()),
            (std::vector<std::string>{"frame", "  input", "  physics", "    solve", "  update", "  untimed"}));
  EXPECT_EQ(Names(t.Recent()), Names(t.Run()));
  const std::string table = StageTimes::Table(t.Run());
  EXPECT_NE(table.find("stage"), std::string::npos) << table;
  // The leading newline ties the match to the start of a line, so the indent is exactly four
  // spaces.
  EXPECT_NE(table.find("\n    solve "), std::string::npos) << table;
}

TEST(StageTimesTest, MeansPercentilesCallsAndSharesPerFrame) {
  StageTimes t;
  const auto rising = t.Stage("rising");
  const auto twice = t.Stage("twice");
  const auto late = t.Stage("late");
  // Frame i (1..10) lasts 20 ms: "rising" takes i ms, "twice" runs twice for 0.5 ms, and
  // "late" exists only from frame 6, at 2 ms.
  for (int i = 1; i <= 10; ++i) {
    t.Begin(rising, 1);
    // Times are given in seconds and reported in milliseconds. The values 1 to 10 ms average 5.5,
    // which is a share of 0.275 of a 20 ms frame.
    t.Add(rising, i * 0.001);
    // Two calls of 0.5 ms add up to 1 ms: the mean is per frame, not per call.
    for (int k = 0; k < 2; ++k) {
      t.Begin(twice, 1);
      t.Add(twice, 0.0005);
    }
    // Present in five of ten frames at 2 ms, so its mean is 1 ms and its calls per frame 0.5.
    // Sorted, the values are five zeros and five twos, and the 9th is 2.
    if (i >= 6) {
      t.Begin(late, 1);
      t.Add(late, 0.002);
    }
    t.EndFrame(0.020);
  }
  ASSERT_EQ(t.frames(), 10);
  // Both views must give the same numbers, which holds as long as kRecentFrames is at least the
  // ten frames recorded.
  for (const std::vector<StageTimes::Row>& rows : {t.Run(), t.Recent()}) {
    const StageTimes::Row* r = Find(rows, "rising");
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->meanMs, 5.5, 1e-9);
    // The 9th of 10 values, to within the histogram's 2 % over the whole run.
    EXPECT_NEAR(r->p90Ms, 9.0, 0.18);
    EXPECT_NEAR(r->share, 0.275, 1e-9);
    EXPECT_DOUBLE_EQ(r->callsPerFrame, 1.0);
    const StageTimes::Row* w = Find(rows, "twice");
    EXPECT_DOUBLE_EQ(w->callsPerFrame, 2.0);
    EXPECT_NEAR(w->meanMs, 1.0, 1e-9);
    const StageTimes::Row* l = Find(rows, "late");
    EXPECT_NEAR(l->meanMs, 1.0, 1e-9) << "frames without the stage count as 0 ms";
    EXPECT_DOUBLE_EQ(l->callsPerFrame, 0.5);
    EXPECT_NEAR(l->p90Ms, 2.0, 0.04);
    const StageTimes::Row* rest = Find(rows, StageTimes::kUntimed);
    // What is left of the frame once the three stages are taken off: 12.5 ms.
    EXPECT_NEAR(rest->meanMs, 20.0 - 5.5 - 1.0 - 1.0, 1e-6);
    EXPECT_NEAR(Find(rows, "frame")->meanMs, 20.0, 1e-9);
  }
}

TEST(StageTimesTest, TheInspectorSeesTheLastFramesAndTheRunSeesAll) {
  StageTimes t;
  const auto work = t.Stage("work");
  // Fills the recent window twice, with 1 ms and then 3 ms. Recent has lost the first half and
  // reads 3, while the whole run averages to 2.
  for (int i = 0; i < 2 * StageTimes::kRecentFrames; ++i) {
    const double ms = i < StageTimes::kRecentFrames ? 1.0 : 3.0;
    t.Begin(work, 1);
    t.Add(work, ms / 1000.0);
    t.EndFrame(0.005);
  }
  EXPECT_NEAR(Find(t.Recent(), "work")->meanMs, 3.0, 1e-6);
  EXPECT_NEAR(Find(t.Run(), "work")->meanMs, 2.0, 1e-6);

  // An abandoned frame's times go; a cleared run starts over with the same rows.
  t.Begin(work, 1);
  // A full second, so that any of it leaking into the next frame would push the 4 ms mean checked
  // below far off.
  t.Add(work, 1.0);
  t.DiscardFrame();
  t.Clear();
  EXPECT_TRUE(t.Run().empty());
  // The stage handle from before Clear is still valid; clearing drops the figures, not the
  // registered stages.
  t.Begin(work, 1);
  t.Add(work, 0.004);
  t.EndFrame(0.005);
  EXPECT_NEAR(Find(t.Run(), "work")->meanMs, 4.0, 1e-6);
  EXPECT_EQ(t.frames(), 1);
}

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override { Profiler::times().Clear(); }
  // Switches the profiler off again, since its enabled flag is static and would otherwise carry
  // over into later tests.
  void TearDown() override {
    Profiler::SetEnabled(false);
    Profiler::times().Clear();
  }
};

TEST_F(ProfilerTest, ScopesKeepNothingWhileOffAndNestWhileOn) {
  for (int i = 0; i < 3; ++i) {
    Profiler::BeginFrame();
    ProfileScope scope("off.stage");
  }
  Profiler::EndFrame();
  EXPECT_EQ(Profiler::times().frames(), 0);
  EXPECT_EQ(Find(Profiler::times().Run(), "off.stage"), nullptr);

  Profiler::SetEnabled(true);
  // BeginFrame also closes the frame before it, so three of them and a single EndFrame afterwards
  // count as three frames.
  for (int i = 0; i < 3; ++i) {
    Profiler::BeginFrame();
    ProfileScope outer("on.outer");
    {
      ProfileScope inner("on.inner");
      // Files a time measured elsewhere as a child of the innermost open scope, without opening
      // one. It takes seconds, so 0.25 reads as 250 ms.
      Profiler::Record("on.measured", 0.25);
    }
    // The inner scope has closed by now, so this row belongs to on.outer and sits level with
    // on.inner.
    Profiler::Record("on.after", 0.5);
  }
  Profiler::EndFrame();
  const std::vector<StageTimes::Row> rows = Profiler::times().Run();
  EXPECT_EQ(Profiler::times().frames(), 3);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"frame", "  on.outer", "    on.inner", "      on.measured",
                                                   "    on.after", "  untimed"}));
  EXPECT_NEAR(Find(rows, "on.measured")->meanMs, 250.0, 1e-6);
  EXPECT_GE(Find(rows, "on.outer")->meanMs, Find(rows, "on.inner")->meanMs);
}

TEST_F(ProfilerTest, SwitchingOffInsideAScopeLeavesLaterFramesWhole) {
  Profiler::SetEnabled(true);
  Profiler::BeginFrame();
  {
    // This scope opens with the profiler on and closes with it off. Its nesting level must still
    // be given back, or later stages would appear one level too deep.
    ProfileScope scope("toggle.outer");
    // The inspector closes while a stage is timed: that frame is not counted.
    Profiler::SetEnabled(false);
  }
  Profiler::SetEnabled(true);
  Profiler::BeginFrame();
  { ProfileScope scope("toggle.next"); }
  Profiler::EndFrame();
  const std::vector<StageTimes::Row> rows = Profiler::times().Run();
  EXPECT_EQ(Profiler::times().frames(), 1);
  const StageTimes::Row* next = Find(rows, "toggle.next");
  ASSERT_NE(next, nullptr);
  // Depth 1 shows that the interrupted scope left no level behind.
  EXPECT_EQ(next->depth, 1);
  // The interrupted stage still has a row, but no calls, because its frame was dropped.
  EXPECT_DOUBLE_EQ(Find(rows, "toggle.outer")->callsPerFrame, 0.0);
}

}  // namespace
}  // namespace tumble
