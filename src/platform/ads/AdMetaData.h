#pragma once

#include <map>
#include <string>

namespace tumble {

// Settings handed to the video ad SDK under one category, such as
// category "gdpr" with the entry "consent" = "true".
class AdMetaData {
 public:
  explicit AdMetaData(std::string category) : category_(std::move(category)) {}

  void Set(const std::string& key, const std::string& value) { entries_[key] = value; }

  const std::string& category() const { return category_; }
  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::string category_;
  std::map<std::string, std::string> entries_;
};

}  // namespace tumble
