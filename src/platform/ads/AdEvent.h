#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace tumble {

// An event of an ad object. SDKs raise it from threads of their own, so subscribing (on the
// main thread) and raising (anywhere) may overlap. Handlers run on the raising thread, in
// the order they subscribed; there is no unsubscribing.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void Subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
  }

  void Raise(Args... args) const {
    // Called outside the lock, so a handler may subscribe or raise in turn.
    std::vector<Handler> handlers;
    {
      std::lock_guard lock(mutex_);
      handlers = handlers_;
    }
    for (const Handler& h : handlers) h(args...);
  }

  std::size_t HandlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace tumble
