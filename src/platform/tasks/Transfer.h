#pragma once

namespace tumble {

// Something a task can wait for the end of, such as an HTTP request.
class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual bool IsDone() const = 0;
};

}  // namespace tumble
