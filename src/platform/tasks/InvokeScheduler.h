#pragma once

#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace tumble {

class Component;
struct OperationInfo;

// Delayed and repeating calls of operations by name. A call survives its object going
// inactive (only a destroy drops it). Calls added while it runs wait for its next pass.
class InvokeScheduler {
 public:
  // Logs an error and schedules nothing when the component's type has no such operation.
  void Invoke(Component& owner, const std::string& operation, float delay, float period = -1.0f);
  void Cancel(const Component& owner);
  void Cancel(const Component& owner, const std::string& operation);
  bool IsInvoking(const Component& owner, const std::string& operation) const;
  // Runs the calls that are due by the game clock.
  void Run();
  // Hands the calls of these components to another scene's scheduler.
  void MoveTo(InvokeScheduler& target, const std::vector<const Component*>& owners);
  size_t Count() const { return entries_.size() + added_.size(); }

 private:
  struct Entry {
    Component* owner;
    ObjectHandle ownerHandle;
    std::string name;
    const OperationInfo* operation;
    double due;
    float period;
    bool cancelled;
  };

  std::vector<Entry> entries_;
  std::vector<Entry> added_;
  bool running_ = false;
};

}  // namespace tumble
