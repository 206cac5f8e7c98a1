/*
 * Keeps a list of operation calls with absolute due times and makes the due ones on each Run.
 * While Run walks entries_, new calls go to added_ and cancelled ones are only marked, so its
 * index stays valid; the end of the pass removes the marked ones and takes in the new ones. An
 * owner's handle is checked before its pointer is used, because the component may be gone by then.
 */
#include "platform/tasks/InvokeScheduler.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeInfo.h"

namespace tumble {

void InvokeScheduler::Invoke(Component& owner, const std::string& operation, float delay, float period) {
  const TypeInfo* type = owner.typeInfo();
  const OperationInfo* op = type != nullptr ? type->FindOperation(operation) : nullptr;
  if (op == nullptr) {
    Debug::LogError(owner.TypeName() + " on '" + owner.gameObject().name + "': no operation named '" + operation +
                    "' to invoke");
    return;
  }
  // At time 10 a delay of 2 is due at 12; a negative delay counts as 0 and is due at once, on the
  // next pass.
  Entry e{&owner, owner.handle(), operation, op, Time::time + std::max(0.0f, delay), period, false};
  (running_ ? added_ : entries_).push_back(std::move(e));
}

void InvokeScheduler::Cancel(const Component& owner) {
  for (auto* list : {&entries_, &added_}) {
    // Only marks the entry, since this may be called from an operation that Run is making; Run
    // skips marked entries and erases them when it ends.
    for (Entry& e : *list) e.cancelled = e.cancelled || e.owner == &owner;
  }
}

void InvokeScheduler::Cancel(const Component& owner, const std::string& operation) {
  for (auto* list : {&entries_, &added_}) {
    for (Entry& e : *list) e.cancelled = e.cancelled || (e.owner == &owner && e.name == operation);
  }
}

bool InvokeScheduler::IsInvoking(const Component& owner, const std::string& operation) const {
  for (const auto* list : {&entries_, &added_}) {
    for (const Entry& e : *list) {
      // The handle is compared too, so a new component at a destroyed one's address does not
      // inherit its calls.
      if (!e.cancelled && e.owner == &owner && e.ownerHandle == owner.handle() && e.name == operation) return true;
    }
  }
  return false;
}

void InvokeScheduler::MoveTo(InvokeScheduler& target, const std::vector<const Component*>& owners) {
  auto owned = [&](const Entry& e) { return std::find(owners.begin(), owners.end(), e.owner) != owners.end(); };
  for (std::vector<Entry>* list : {&entries_, &added_}) {
    for (const Entry& e : *list) {
      // The due time is absolute on the shared game clock, so a moved call keeps its remaining
      // delay.
      if (!e.cancelled && owned(e)) target.entries_.push_back(e);
    }
    list->erase(std::remove_if(list->begin(), list->end(), owned), list->end());
  }
}

void InvokeScheduler::Run() {
  running_ = true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].cancelled) continue;
    if (!Object::IsAlive(entries_[i].ownerHandle)) {
      entries_[i].cancelled = true;
      continue;
    }
    if (Time::time < entries_[i].due) continue;
    Entry& e = entries_[i];
    if (e.period >= 0.0f) {
      // A zero period repeats once per frame rather than looping within one.
      e.due += std::max(e.period, 1e-6f);
      // Missed repeats are skipped, not made up: due 1.0 with period 0.5 at time 3.2 first becomes
      // 1.5, which is past, and so 3.7.
      if (e.due < Time::time) e.due = Time::time + std::max(e.period, 1e-6f);
    } else {
      // Marked before the call, so inside its own operation a single call no longer counts as
      // invoking and may be scheduled again.
      e.cancelled = true;
    }
    Component& owner = *e.owner;
    const OperationInfo* op = e.operation;
    Scene::Guard(owner, op->name.c_str(), [&] { op->call(owner, 0); });
  }
  running_ = false;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cancelled; }),
                 entries_.end());
  entries_.insert(entries_.end(), added_.begin(), added_.end());
  added_.clear();
}

}  // namespace tumble
