/*
 * Owns the suspended coroutine frames and resumes each one when the wait in its promise is over.
 * Start and Pass both go through Resume, which either arms the next wait or destroys the frame.
 * During a pass, dropped tasks keep their place in running_ with a null handle and new ones
 * collect in added_, so the index of the pass stays valid; both lists are settled when it ends.
 */
#include "platform/tasks/TaskScheduler.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace tumble {

TaskScheduler::~TaskScheduler() {
  for (Entry& e : running_) e.handle.destroy();
  for (Entry& e : added_) e.handle.destroy();
}

void TaskScheduler::Start(Component& owner, Task task) {
  if (!task.valid()) return;
  Entry entry{task.Release(), &owner, owner.handle()};
  // A task that ends before its first wait is never listed.
  if (!Resume(entry)) return;
  (inPass_ ? added_ : running_).push_back(entry);
}

void TaskScheduler::StopAll(const Component& owner) {
  auto drop = [&](std::vector<Entry>& list) {
    for (Entry& e : list) {
      if (e.owner == &owner && e.ownerHandle == owner.handle() && e.handle) {
        // A task cannot free its own frame while it runs: it ends when it next suspends.
        if (e.handle == current_) {
          currentDropped_ = true;
        } else {
          e.handle.destroy();
        }
        e.handle = {};
      }
    }
    // Pass is walking running_ by index, so there the emptied entries stay until it ends.
    if (!inPass_ || &list == &added_) {
      list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return !e.handle; }), list.end());
    }
  };
  drop(running_);
  drop(added_);
}

void TaskScheduler::MoveTo(TaskScheduler& target, const std::vector<const Component*>& owners) {
  auto owned = [&](const Entry& e) { return std::find(owners.begin(), owners.end(), e.owner) != owners.end(); };
  for (std::vector<Entry>* list : {&running_, &added_}) {
    for (const Entry& e : *list) {
      // The armed wait lives in the coroutine's promise, so it moves along with the handle.
      if (e.handle && owned(e)) target.running_.push_back(e);
    }
    list->erase(std::remove_if(list->begin(), list->end(), owned), list->end());
  }
}

size_t TaskScheduler::CountFor(const Component& owner) const {
  size_t n = 0;
  for (const Entry& e : running_) n += (e.handle && e.owner == &owner) ? 1 : 0;
  for (const Entry& e : added_) n += (e.handle && e.owner == &owner) ? 1 : 0;
  return n;
}

bool TaskScheduler::Resume(Entry& entry) {
  auto& promise = entry.handle.promise();
  bool failed = false;
  // A running task may start another, which nests Resume; the outer task's state is saved here and
  // put back below.
  const Task::Handle outer = std::exchange(current_, entry.handle);
  const bool outerDropped = std::exchange(currentDropped_, false);
  Scene::Guard(*entry.owner, "task", [&] {
    entry.handle.resume();
    if (promise.error) {
      failed = true;
      // The promise caught the exception inside the coroutine; rethrowing it here brings it to
      // Scene::Guard along with the owner.
      std::rethrow_exception(std::exchange(promise.error, nullptr));
    }
  });
  const bool dropped = std::exchange(currentDropped_, outerDropped);
  current_ = outer;
  // A task dropped by StopAll while it ran has suspended by now, so its frame can be destroyed.
  if (failed || dropped || entry.handle.done()) {
    entry.handle.destroy();
    entry.handle = {};
    return false;
  }
  // Arm the wait against the clocks as they stand now.
  TaskWait& w = promise.wait;
  // All three marks are set whatever the kind, and Due reads the one that applies. A wait of 0.5
  // seconds armed at time 2.0 is due from 2.5.
  w.resumeAt = Time::time + w.seconds;
  w.afterFrame = Time::frameCount;
  w.afterStep = Time::fixedStepCount;
  w.armed = true;
  return true;
}

bool TaskScheduler::Due(const TaskWait& w, bool fixedStep) {
  switch (w.kind) {
    case TaskWait::Kind::FixedStep:
      return fixedStep && Time::fixedStepCount > w.afterStep;
    case TaskWait::Kind::Seconds:
      return !fixedStep && Time::time >= w.resumeAt;
    case TaskWait::Kind::Frame:
      // Strictly greater, so a task that starts waiting in frame 7 resumes in frame 8 at the
      // earliest, even if a pass still follows in frame 7.
      return !fixedStep && Time::frameCount > w.afterFrame;
    case TaskWait::Kind::Transfer:
      return !fixedStep && w.transfer->IsDone();
    case TaskWait::Kind::Start:
      return !fixedStep;
  }
  return false;
}

void TaskScheduler::Pass(bool fixedStep) {
  inPass_ = true;
  for (size_t i = 0; i < running_.size(); ++i) {
    Entry& e = running_[i];
    if (!e.handle) continue;
    if (!Object::IsAlive(e.ownerHandle)) {
      e.handle.destroy();
      e.handle = {};
      continue;
    }
    if (!Due(e.handle.promise().wait, fixedStep)) continue;
    // The task may call StopAll on its own owner, which empties the listed entry; the copy keeps
    // the handle that Resume still needs to destroy the frame.
    Entry copy = e;
    if (!Resume(copy)) running_[i].handle = {};
  }
  inPass_ = false;
  running_.erase(std::remove_if(running_.begin(), running_.end(), [](const Entry& e) { return !e.handle; }),
                 running_.end());
  // Joined only now, so tasks started during this pass are first checked in the next one.
  running_.insert(running_.end(), added_.begin(), added_.end());
  added_.clear();
}

void TaskScheduler::RunFixedStep() { Pass(true); }
void TaskScheduler::RunFrame() { Pass(false); }

}  // namespace tumble
