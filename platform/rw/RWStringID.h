// A class-name string, as the factory files it.
#pragma once

#include <string>

class RWStringID {
 public:
  explicit RWStringID(const char* name) : name_(name ? name : "") {}
  const std::string& str() const { return name_; }
  friend bool operator==(const RWStringID& a, const RWStringID& b) { return a.name_ == b.name_; }

 private:
  std::string name_;
};
