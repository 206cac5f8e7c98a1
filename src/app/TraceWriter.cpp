/*
 * Turns watch strings into columns of a CSV trace. Resolve parses a watch once and returns a
 * closure that reads the live value, so writing a row needs no parsing or lookup by path. The
 * constructor builds the closures and the header, WriteRow calls them in order after each physics
 * step, and Rebind replaces them when the scene changes. The closures hold raw pointers into the
 * scene, paired with handles that are checked before each read; a value whose owner is gone prints
 * as an empty cell.
 */
#include "app/TraceWriter.h"

#include <cstdio>
#include <stdexcept>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/reflect/TypeInfo.h"

namespace tumble {

namespace {

// Nine significant digits tell every float apart, so two traces that match print for
// print come from runs that matched bit for bit.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// The time column is a label for the row: six digits keep 2 from printing as 1.99999996.
std::string Seconds(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", t);
  return buf;
}

// Gives -1 for other text, the empty string included, which Resolve uses to test whether a watch
// has this form at all. allowW is set for rotations alone.
int AxisIndex(const std::string& axis, bool allowW) {
  if (axis == "x") return 0;
  if (axis == "y") return 1;
  if (axis == "z") return 2;
  if (allowW && axis == "w") return 3;
  return -1;
}

// The printed form of a reflected scalar; empty when it is not one.
std::string Scalar(const nlohmann::json& j) {
  if (j.is_boolean()) return j.get<bool>() ? "1" : "0";
  // Integers pass through double and nine digits as well, so 1234567891 prints as 1.23456789e+09.
  if (j.is_number()) return Number(j.get<double>());
  return {};
}

// Returns the first match in component order, or null; components without type info are skipped.
// The object keeps ownership.
const Component* FindByTypeName(const GameObject& o, const std::string& typeName) {
  for (const auto& c : o.components()) {
    if (c->typeInfo() != nullptr && c->typeInfo()->name == typeName) return c.get();
  }
  return nullptr;
}

}  // namespace

TraceWriter::Column TraceWriter::Resolve(const std::string& w, Scene& scene) {
  // Splits at the last colon, so a path may hold colons itself: "A:B:active" gives path "A:B" and
  // "active". An empty path or an empty right side is refused.
  const size_t colon = w.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == w.size()) {
    throw std::runtime_error("--watch '" + w + "': expected PATH:position.x, PATH:active or PATH:Type.field");
  }
  const std::string path = w.substr(0, colon);
  const std::string what = w.substr(colon + 1);
  GameObject* object = scene.Find(path);
  if (object == nullptr) throw std::runtime_error("--watch '" + w + "': no object at path '" + path + "'");
  // The handle is copied into the closures, which must ask it before they touch the object
  // pointer.
  const ObjectHandle handle = object->handle();
  auto alive = [handle] { return Object::IsAlive(handle); };

  const size_t dot = what.find('.');
  const std::string head = what.substr(0, dot);
  const std::string tail = dot == std::string::npos ? "" : what.substr(dot + 1);
  if (what == "active") {
    return [object, alive] { return alive() ? std::string(object->activeInHierarchy() ? "1" : "0") : ""; };
  }
  // A tail that is no axis does not fail here: "position.q" falls through and is looked up as a
  // component type named "position".
  if (head == "position" && AxisIndex(tail, false) >= 0) {
    const int i = AxisIndex(tail, false);
    return [object, alive, i] { return alive() ? Number(object->transform().position()[i]) : ""; };
  }
  if (head == "rotation" && AxisIndex(tail, true) >= 0) {
    const int i = AxisIndex(tail, true);
    return [object, alive, i] {
      if (!alive()) return std::string();
      const Quaternion q = object->transform().rotation();
      const float v[4] = {q.x, q.y, q.z, q.w};
      return Number(v[i]);
    };
  }
  if (head == "velocity" && AxisIndex(tail, false) >= 0) {
    const Component* body = FindByTypeName(*object, "Rigidbody");
    const FieldInfo* f = body != nullptr ? body->typeInfo()->FindField("velocity") : nullptr;
    if (f == nullptr) throw std::runtime_error("--watch '" + w + "': '" + path + "' has no Rigidbody");
    const int i = AxisIndex(tail, false);
    // Guards the body by its own handle, since the closure reads the component and not the object.
    const ObjectHandle bodyHandle = body->handle();
    return [body, f, i, bodyHandle] { return Object::IsAlive(bodyHandle) ? Scalar(f->get(*body)[i]) : std::string(); };
  }
  if (!tail.empty()) {
    const Component* c = FindByTypeName(*object, head);
    if (c == nullptr) throw std::runtime_error("--watch '" + w + "': '" + path + "' has no component " + head);
    const FieldInfo* f = c->typeInfo()->FindField(tail);
    if (f == nullptr) throw std::runtime_error("--watch '" + w + "': " + head + " has no field '" + tail + "'");
    // A trial read refuses vectors, strings and the like now; otherwise Scalar would leave their
    // cells blank without a word.
    if (Scalar(f->get(*c)).empty()) {
      throw std::runtime_error("--watch '" + w + "': " + head + "." + tail + " is not a number or a bool");
    }
    const ObjectHandle ch = c->handle();
    return [c, f, ch] { return Object::IsAlive(ch) ? Scalar(f->get(*c)) : std::string(); };
  }
  throw std::runtime_error("--watch '" + w + "': expected position.x, rotation.w, velocity.y, active or Type.field");
}

TraceWriter::TraceWriter(const std::string& file, const std::vector<std::string>& watches, Scene& scene)
    : watches_(watches) {
  std::string header = "t,step";
  for (const std::string& w : watches) {
    columns_.push_back(Resolve(w, scene));
    header += "," + w;
  }
  // Opened after the watches have resolved, because opening truncates: a bad watch throws while an
  // earlier trace is still intact.
  out_.open(file, std::ios::out | std::ios::trunc);
  if (!out_) throw std::runtime_error("--trace: cannot write '" + file + "'");
  out_ << header << '\n';
}

// Columns are replaced at their own index, so they still match the header written at the start.
void TraceWriter::Rebind(Scene& scene) {
  for (size_t i = 0; i < watches_.size(); ++i) {
    try {
      columns_[i] = Resolve(watches_[i], scene);
    } catch (const std::exception& e) {
      Debug::LogWarning(std::string(e.what()) + " in scene '" + scene.name() + "'; its column stays empty");
      // The old closure belongs to the previous scene, so it is replaced by one that prints
      // nothing and keeps the cell count. The next switch tries the watch again.
      columns_[i] = [] { return std::string(); };
    }
  }
}

void TraceWriter::WriteRow(double t, long step) {
  out_ << Seconds(t) << ',' << step;
  // The comma comes before each value, so an empty one keeps its place: t 2, step 120, a lost
  // object and a true bool give "2,120,,1".
  for (const auto& column : columns_) out_ << ',' << column();
  // Row by row: a run read while it goes on (a page has no end of run) or stopped midway
  // still shows every step so far.
  out_ << '\n' << std::flush;
}

}  // namespace tumble
