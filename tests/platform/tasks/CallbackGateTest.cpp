#include "platform/tasks/CallbackGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/ScriptError.h"
#include "platform/tasks/MainThreadQueue.h"

namespace tumble {
namespace {

class GateOwner : public Component {
 public:
  ~GateOwner() override { gate.Close(); }

  CallbackGate gate;
  std::atomic<int> hits{0};
  std::thread::id ranOn;
};

// Calls the callback on a thread of its own, as an SDK raises its events.
void RaiseOnAnotherThread(const std::function<void()>& callback) { std::thread(callback).join(); }

class TasksCallbackGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCapture();
    MainThreadQueue::RunPosted();
    owner = runner.scene().CreateGameObject("Owner").AddComponent<GateOwner>();
    owner->gate.Renew(*owner);
  }
  void TearDown() override { Debug::SetEcho(true); }

  SceneRunner runner{std::make_unique<Scene>()};
  GateOwner* owner = nullptr;
};

TEST_F(TasksCallbackGateTest, OnlyCallbacksOfTheCurrentOpeningRun) {
  const auto first = owner->gate.Guarded([this] { ++owner->hits; });
  RaiseOnAnotherThread(first);
  EXPECT_EQ(owner->hits, 1);

  owner->gate.Renew(*owner);
  const auto second = owner->gate.Guarded([this] { owner->hits += 10; });
  RaiseOnAnotherThread(first);
  RaiseOnAnotherThread(second);
  EXPECT_EQ(owner->hits, 11);

  owner->gate.Close();
  RaiseOnAnotherThread(second);
  EXPECT_EQ(owner->hits, 11);
}

TEST_F(TasksCallbackGateTest, CloseWaitsForACallbackThatIsRunning) {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  const auto slow = owner->gate.Guarded([&] {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    finished = true;
  });
  std::thread raiser(slow);
  while (!entered) std::this_thread::yield();
  owner->gate.Close();
  EXPECT_TRUE(finished) << "Close returned while the callback still ran";
  raiser.join();
}

TEST_F(TasksCallbackGateTest, MainThreadCallbacksRunNextFrameUnlessTheOpeningEnded) {
  const auto handOver = owner->gate.OnMainThread([this] {
    ++owner->hits;
    owner->ranOn = std::this_thread::get_id();
  });
  RaiseOnAnotherThread(handOver);
  EXPECT_EQ(owner->hits, 0) << "ran on the raising thread";
  runner.Frame(1.0f / 60.0f);
  EXPECT_EQ(owner->hits, 1);
  EXPECT_EQ(owner->ranOn, std::this_thread::get_id());

  // Posted, then the opening is renewed before the frame: it never runs.
  RaiseOnAnotherThread(handOver);
  owner->gate.Renew(*owner);
  runner.Frame(1.0f / 60.0f);
  EXPECT_EQ(owner->hits, 1);
  EXPECT_EQ(MainThreadQueue::Count(), 0u);
}

TEST_F(TasksCallbackGateTest, ACallbackThatFailsLogsOneLineNamingItsOwner) {
  RaiseOnAnotherThread(owner->gate.OnMainThread([] { throw ScriptError("'thing' is not set"); }));
  runner.Frame(1.0f / 60.0f);
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("'Owner'")) << Debug::Captured().back().text;
  EXPECT_TRUE(Debug::Contains("'thing' is not set"));
}

TEST_F(TasksCallbackGateTest, CallbacksOutliveTheirOwnerHarmlessly) {
  const auto guarded = owner->gate.Guarded([this] { ++owner->hits; });
  const auto handOver = owner->gate.OnMainThread([this] { ++owner->hits; });
  RaiseOnAnotherThread(handOver);
  Component::Destroy(&owner->gameObject());
  runner.Frame(1.0f / 60.0f);  // the posted call runs after the owner is gone
  RaiseOnAnotherThread(guarded);
  RaiseOnAnotherThread(handOver);
  runner.Frame(1.0f / 60.0f);
  EXPECT_EQ(MainThreadQueue::Count(), 0u);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

}  // namespace
}  // namespace tumble
