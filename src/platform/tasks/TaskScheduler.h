#pragma once

#include <vector>

#include "platform/core/Object.h"
#include "platform/tasks/Task.h"

namespace tumble {

class Component;

// Runs the coroutine tasks of one scene. Each task belongs to a component and is dropped
// when that component is destroyed or its object goes inactive. Tasks started while the
// scheduler runs wait for its next pass.
class TaskScheduler {
 public:
  TaskScheduler() = default;
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Runs the task's first part now, up to its first wait.
  void Start(Component& owner, Task task);
  void StopAll(const Component& owner);
  // Inside each physics step: tasks waiting for the next physics step.
  void RunFixedStep();
  // Once per frame after Update and due calls: tasks waiting for seconds, a frame or a transfer.
  void RunFrame();
  // Hands the tasks of these components to another scene's scheduler.
  void MoveTo(TaskScheduler& target, const std::vector<const Component*>& owners);
  size_t Count() const { return running_.size() + added_.size(); }
  size_t CountFor(const Component& owner) const;

 private:
  struct Entry {
    Task::Handle handle;
    Component* owner;
    ObjectHandle ownerHandle;
  };

  // Resumes once; returns false when the task has finished or failed.
  bool Resume(Entry& entry);
  void Pass(bool fixedStep);
  static bool Due(const TaskWait& wait, bool fixedStep);

  std::vector<Entry> running_;
  std::vector<Entry> added_;
  bool inPass_ = false;
  Task::Handle current_;
  bool currentDropped_ = false;
};

}  // namespace tumble
