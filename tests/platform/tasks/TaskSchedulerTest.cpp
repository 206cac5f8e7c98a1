#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/tasks/Task.h"
#include "platform/tasks/TaskScheduler.h"

namespace tumble {
namespace {

class FakeTransfer : public Transfer {
 public:
  bool done = false;
  bool IsDone() const override { return done; }
};

class Worker : public Component {
 public:
  std::vector<std::string> log;
  FakeTransfer transfer;
  Ref<GameObject> missing;

  Task WaitSeconds() {
    log.push_back("start@" + std::to_string(Time::frameCount));
    co_await Seconds(0.1f);
    log.push_back("after0.1@" + std::to_string(Time::frameCount));
  }
  Task WaitHalfASecond() {
    log.push_back("start@" + std::to_string(Time::frameCount));
    co_await Seconds(0.5f);
    log.push_back("after0.5@" + std::to_string(Time::frameCount));
  }
  Task WaitFrames() {
    log.push_back("f" + std::to_string(Time::frameCount));
    co_await NextFrame();
    log.push_back("f" + std::to_string(Time::frameCount));
    co_await NextFrame();
    log.push_back("f" + std::to_string(Time::frameCount));
  }
  Task WaitSteps() {
    for (int i = 0; i < 3; ++i) {
      co_await NextFixedStep();
      log.push_back("s" + std::to_string(Time::fixedStepCount) + (Time::inFixedStep ? "in" : "out"));
    }
  }
  Task WaitTransfer() {
    co_await Done(transfer);
    log.push_back("transfer done");
  }
  Task Forever() {
    while (true) {
      co_await Seconds(0.05f);
      log.push_back("tick");
    }
  }
  Task Faulty() {
    co_await NextFrame();
    missing->name = "x";
    log.push_back("unreachable");
  }
};

class TaskSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Debug::ClearCapture();
    runner = std::make_unique<SceneRunner>(std::make_unique<Scene>());
    object = &runner->scene().CreateGameObject("W");
    worker = object->AddComponent<Worker>();
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) runner->Frame(dt);
  }
  std::unique_ptr<SceneRunner> runner;
  GameObject* object = nullptr;
  Worker* worker = nullptr;
};

TEST_F(TaskSchedulerTest, SecondsFramesAndStepsResumeOnTheirClocks) {
  worker->StartTask(worker->WaitSeconds());
  worker->StartTask(worker->WaitFrames());
  EXPECT_EQ(worker->log, (std::vector<std::string>{"start@0", "f0"}));  // first part runs at once
  Frames(6);  // 0.1 s at 60 Hz
  EXPECT_EQ(worker->log, (std::vector<std::string>{"start@0", "f0", "f1", "f2", "after0.1@6"}));

  worker->log.clear();
  worker->StartTask(worker->WaitSteps());
  runner->Frame(0.05f);  // two steps in one frame
  EXPECT_EQ(worker->log, (std::vector<std::string>{"s6in", "s7in"}));
  runner->Frame(0.005f);  // no step owed
  EXPECT_EQ(worker->log.size(), 2u);
  runner->Frame(0.005f);
  EXPECT_EQ(worker->log.back(), "s8in");
}

// Quarter-second frames hit the wait's end exactly: a wait of s seconds is over once s have passed.
TEST_F(TaskSchedulerTest, ASecondsWaitEndsInTheFrameThatReachesItsEnd) {
  worker->StartTask(worker->WaitHalfASecond());
  Frames(1, 0.25f);
  EXPECT_EQ(worker->log, (std::vector<std::string>{"start@0"}));
  Frames(1, 0.25f);
  EXPECT_EQ(worker->log, (std::vector<std::string>{"start@0", "after0.5@2"}));
}

TEST_F(TaskSchedulerTest, TransferWaitResumesWhenDone) {
  worker->StartTask(worker->WaitTransfer());
  Frames(3);
  EXPECT_TRUE(worker->log.empty());
  worker->transfer.done = true;
  Frames(1);
  EXPECT_EQ(worker->log, (std::vector<std::string>{"transfer done"}));
  EXPECT_EQ(runner->scene().tasks().Count(), 0u);
}

TEST_F(TaskSchedulerTest, DeactivationAndDestroyDropTasksButStopAllIsPerComponent) {
  worker->StartTask(worker->Forever());
  Frames(6);
  const size_t ticks = worker->log.size();
  EXPECT_GE(ticks, 1u);

  object->SetActive(false);
  EXPECT_EQ(runner->scene().tasks().CountFor(*worker), 0u);
  Frames(12);
  object->SetActive(true);
  Frames(12);
  EXPECT_EQ(worker->log.size(), ticks);  // not resumed by re-activation

  // Starting on an inactive object does nothing.
  object->SetActive(false);
  worker->StartTask(worker->Forever());
  EXPECT_EQ(runner->scene().tasks().Count(), 0u);
  object->SetActive(true);

  worker->StartTask(worker->Forever());
  GameObject& other = runner->scene().CreateGameObject("Other");
  auto* second = other.AddComponent<Worker>();
  second->StartTask(second->Forever());
  worker->StopAllTasks();
  EXPECT_EQ(runner->scene().tasks().Count(), 1u);
  Component::Destroy(&other);
  Frames(1);
  Frames(1);
  EXPECT_EQ(runner->scene().tasks().Count(), 0u);
}

TEST_F(TaskSchedulerTest, FaultInATaskIsLoggedAndEndsOnlyThatTask) {
  worker->StartTask(worker->Faulty());
  worker->StartTask(worker->WaitFrames());
  Frames(3);
  EXPECT_TRUE(Debug::Contains("'reference' is not set") || Debug::Contains("is not set"));
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_EQ(worker->log.size(), 3u);
  EXPECT_EQ(runner->scene().tasks().Count(), 0u);
}

}  // namespace
}  // namespace tumble
