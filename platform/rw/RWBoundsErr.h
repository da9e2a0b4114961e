// The one exception the library raises: an index outside a vector.
#pragma once

#include <stdexcept>
#include <string>

class RWBoundsErr : public std::out_of_range {
 public:
  explicit RWBoundsErr(const std::string& what) : std::out_of_range(what) {}
};
