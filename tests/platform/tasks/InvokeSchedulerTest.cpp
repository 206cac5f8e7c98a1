#include <gtest/gtest.h>

#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/tasks/InvokeScheduler.h"

namespace tumble {
namespace {

class Caller : public Component {
 public:
  int pings = 0;
  int pongs = 0;
  std::vector<double> pingTimes;

  void Ping() {
    ++pings;
    pingTimes.push_back(Time::time);
  }
  void Pong() { ++pongs; }
  // Scheduling from inside a call waits for the scheduler's next pass.
  void Chain() { Invoke("Pong", 0.0f); }

  static void Reflect(TypeBuilder<Caller>& t) {
    t.Operation("Ping", &Caller::Ping).Operation("Pong", &Caller::Pong).Operation("Chain", &Caller::Chain);
  }
};

class InvokeSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::Instance().Register<Caller>("Caller");
    Time::Reset();
    Debug::ClearCapture();
    runner = std::make_unique<SceneRunner>(std::make_unique<Scene>());
    object = &runner->scene().CreateGameObject("C");
    caller = object->AddComponent<Caller>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runner->Frame(0.1f);
  }
  std::unique_ptr<SceneRunner> runner;
  GameObject* object = nullptr;
  Caller* caller = nullptr;
};

TEST_F(InvokeSchedulerTest, DelayedRepeatingAndCancelledCalls) {
  caller->Invoke("Ping", 0.25f);
  Frames(2);
  EXPECT_EQ(caller->pings, 0);
  Frames(1);
  EXPECT_EQ(caller->pings, 1);
  Frames(5);
  EXPECT_EQ(caller->pings, 1);

  caller->InvokeRepeating("Pong", 0.15f, 0.2f);
  EXPECT_TRUE(caller->IsInvoking("Pong"));
  Frames(10);  // due at 0.15, 0.35, ... within 1 s: five calls
  EXPECT_EQ(caller->pongs, 5);
  caller->CancelInvoke("Pong");
  Frames(5);
  EXPECT_EQ(caller->pongs, 5);
  EXPECT_FALSE(caller->IsInvoking("Pong"));
}

// With a period that frames do not divide, each call is due a period after the last was due,
// not a period after it ran: the calls keep their rate.
TEST_F(InvokeSchedulerTest, RepeatingCallsKeepTheirPeriodFromWhenTheyWereDue) {
  caller->InvokeRepeating("Ping", 0.375f, 0.375f);
  for (int i = 0; i < 8; ++i) runner->Frame(0.25f);
  EXPECT_EQ(caller->pingTimes, (std::vector<double>{0.5, 0.75, 1.25, 1.5, 2.0}));
}

TEST_F(InvokeSchedulerTest, CallsSurviveDeactivationButNotDestroy) {
  caller->Invoke("Ping", 0.1f);
  object->SetActive(false);
  Frames(2);
  EXPECT_EQ(caller->pings, 1);

  object->SetActive(true);
  caller->InvokeRepeating("Ping", 0.0f, 0.1f);
  Component::Destroy(object);
  Frames(3);
  EXPECT_EQ(runner->scene().invokes().Count(), 0u);
}

TEST_F(InvokeSchedulerTest, UnknownNameIsAnErrorAndCallsAddedWhileRunningWait) {
  caller->Invoke("NoSuch", 0.0f);
  EXPECT_TRUE(Debug::Contains("no operation named 'NoSuch'"));
  EXPECT_EQ(runner->scene().invokes().Count(), 0u);

  caller->Invoke("Chain", 0.0f);
  Frames(1);
  EXPECT_EQ(caller->pongs, 0);
  Frames(1);
  EXPECT_EQ(caller->pongs, 1);
  caller->InvokeRepeating("Ping", 0.0f, 0.1f);
  caller->CancelInvoke();
  Frames(2);
  EXPECT_EQ(caller->pings, 0);
}

}  // namespace
}  // namespace tumble
