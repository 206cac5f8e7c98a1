/*
 * Collects work under a mutex and runs it in posting order.
 */
#include "platform/tasks/MainThreadQueue.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/Debug.h"

namespace tumble {

namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> posted;
};

Queue& TheQueue() {
  // Built on first use, which C++ makes thread-safe, so any thread may be the first to post.
  static Queue queue;
  return queue;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> work) {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.posted.push_back(std::move(work));
}

void MainThreadQueue::RunPosted() {
  Queue& q = TheQueue();
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(q.mutex);
    // Taking the whole batch lets work run without the lock, so it can call Post without deadlock;
    // what it posts lands in the emptied list for the next RunPosted.
    due.swap(q.posted);
  }
  for (auto& work : due) {
    // Work normally guards itself under its component's name; this only keeps one failure
    // from dropping the rest.
    try {
      work();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("work handed to the main thread failed: ") + e.what());
    }
  }
}

std::size_t MainThreadQueue::Count() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  return q.posted.size();
}

}  // namespace tumble
