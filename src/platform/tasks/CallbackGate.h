#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/tasks/MainThreadQueue.h"

namespace tumble {

// Lets callbacks that another thread raises reach a component only while the component
// still wants them. Every callback made through the gate carries the gate's current
// opening; Renew() shuts that opening and makes a new one, so callbacks made before it go
// quiet, and Close() shuts it for good (the component's destructor). Both wait for a
// callback that is running at the time, so once they return no earlier callback touches
// the component again.
//
//   gate.Renew(*this);
//   ad->onAdLoaded.Subscribe(gate.Guarded([this] { ready = true; }));          // on the SDK's thread
//   ad->onAdClosed.Subscribe(gate.OnMainThread([this] { Reload(); }));          // handed to the main thread
class CallbackGate {
 public:
  CallbackGate() = default;
  ~CallbackGate() { Close(); }
  CallbackGate(const CallbackGate&) = delete;
  CallbackGate& operator=(const CallbackGate&) = delete;

  // Main thread. Callbacks made from now on run for this owner, earlier ones never again.
  void Renew(Component& owner) {
    Close();
    opening_ = std::make_shared<Opening>();
    opening_->owner = &owner;
  }
  // Main thread. No callback made so far runs again.
  void Close() {
    // Held here until the lock is released: the gate's may be the last reference.
    const std::shared_ptr<Opening> closing = std::move(opening_);
    if (!closing) return;
    std::lock_guard lock(closing->mutex);
    closing->owner = nullptr;
  }

  // Runs fn on the calling thread, while this opening lasts. fn must touch only state that is
  // safe to write from another thread (an atomic flag).
  template <class... Args, class F>
  std::function<void(Args...)> Guarded(F fn) const {
    return [opening = opening_, fn = std::move(fn)](Args... args) {
      if (!opening) return;
      std::lock_guard lock(opening->mutex);
      if (opening->owner != nullptr) fn(args...);
    };
  }

  // Hands fn to the main thread, where it runs under the owner's guard if this opening
  // still lasts by then.
  template <class... Args, class F>
  std::function<void(Args...)> OnMainThread(F fn) const {
    return [opening = opening_, fn = std::move(fn)](Args... args) {
      if (!opening) return;
      {
        std::lock_guard lock(opening->mutex);
        if (opening->owner == nullptr) return;
      }
      MainThreadQueue::Post([opening, fn, args...] {
        Component* owner = nullptr;
        {
          std::lock_guard lock(opening->mutex);
          owner = opening->owner;
        }
        if (owner != nullptr) Scene::Guard(*owner, "main-thread callback", [&] { fn(args...); });
      });
    };
  }

 private:
  struct Opening {
    std::mutex mutex;
    Component* owner = nullptr;
  };

  std::shared_ptr<Opening> opening_;
};

}  // namespace tumble
