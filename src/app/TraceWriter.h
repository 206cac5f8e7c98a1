#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tumble {

class Scene;

// Writes one CSV row per physics step: t, step, then each watched value.
//   PATH:position.x|y|z   PATH:rotation.x|y|z|w   PATH:velocity.x|y|z (its Rigidbody)
//   PATH:active           PATH:Type.field (first component of that type; bools as 0/1)
class TraceWriter {
 public:
  // Resolves every watch against the loaded scene; throws std::runtime_error naming the
  // first one that does not resolve, before anything runs.
  TraceWriter(const std::string& file, const std::vector<std::string>& watches, Scene& scene);

  // After a scene switch the watches name objects of the new scene: each resolves again,
  // and one that does not logs a line and leaves its column empty from here on.
  void Rebind(Scene& scene);
  void WriteRow(double t, long step);

 private:
  using Column = std::function<std::string()>;

  static Column Resolve(const std::string& watch, Scene& scene);

  std::ofstream out_;
  std::vector<std::string> watches_;
  std::vector<Column> columns_;
};

}  // namespace tumble
