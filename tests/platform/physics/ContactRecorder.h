/*
 * Appends one entry to a shared list for each contact or trigger callback, in the order they
 * arrive. A test adds it to an object, steps the world, then counts the entries of a kind or looks
 * at the first.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

namespace tumble::test {

// Writes down every contact and trigger event its object receives.
class ContactRecorder : public Component {
 public:
  struct Entry {
    std::string kind;  // "enter", "exit", "triggerEnter", "triggerExit"
    Collider* other = nullptr;
    // Stays empty for the two trigger kinds, which carry only the other collider.
    Collision collision;
  };
  std::vector<Entry> entries;

  int Count(const std::string& kind) const {
    int n = 0;
    for (const Entry& e : entries) n += e.kind == kind ? 1 : 0;
    return n;
  }
  // Null when no such event came. The pointer leads into entries, so a later event may move the
  // vector and leave it dangling.
  const Entry* First(const std::string& kind) const {
    for (const Entry& e : entries) {
      if (e.kind == kind) return &e;
    }
    return nullptr;
  }

  void OnCollisionEnter(const Collision& c) override { entries.push_back({"enter", c.collider, c}); }
  void OnCollisionExit(const Collision& c) override { entries.push_back({"exit", c.collider, c}); }
  void OnTriggerEnter(Collider& other) override { entries.push_back({"triggerEnter", &other, {}}); }
  void OnTriggerExit(Collider& other) override { entries.push_back({"triggerExit", &other, {}}); }
};

}  // namespace tumble::test
