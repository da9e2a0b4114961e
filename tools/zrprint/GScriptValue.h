// The JSON values of one piece of a script (one page, or one field of the
// script's root) as the script reader checks them: built from parser events
// into one tape whose storage is kept from piece to piece, so reading page
// after page allocates nothing once the largest page was read.
//
// Values are read as a JSON value tree would give them: an object's members
// in the byte order of their names, the last of two members of one name
// winning; numbers kept as integers when they are written and fit as such
// (as signed when negative, unsigned otherwise), as doubles else. Private
// to the script reader.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GScriptTape;

class GScriptValue {
 public:
  enum class Kind : uint8_t {
    kNull,
    kBoolean,
    kInteger,
    kUnsigned,
    kFloat,
    kString,
    kArray,
    kObject
  };

  Kind Type() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool is_boolean() const { return kind_ == Kind::kBoolean; }
  bool is_number() const {
    return kind_ == Kind::kInteger || kind_ == Kind::kUnsigned || kind_ == Kind::kFloat;
  }
  bool is_number_integer() const { return kind_ == Kind::kInteger || kind_ == Kind::kUnsigned; }
  bool is_string() const { return kind_ == Kind::kString; }
  bool is_array() const { return kind_ == Kind::kArray; }
  bool is_object() const { return kind_ == Kind::kObject; }

  // Elements of an array, members of an object; 0 for anything else.
  size_t size() const { return is_array() || is_object() ? count_ : 0; }
  bool empty() const { return size() == 0; }
  // Element `index` of an array, member `index` of an object (in name
  // order); the index must be below size().
  inline const GScriptValue& operator[](size_t index) const;
  // The member of that name, or null (and null for anything but an object).
  const GScriptValue* Find(std::string_view name) const;
  bool contains(std::string_view name) const { return Find(name) != nullptr; }
  // The name of a member of an object.
  inline std::string_view Key() const;

  bool Boolean() const { return integer_ != 0; }
  // A number as a double, an integer as a signed integer (an unsigned one
  // above the signed range wraps, as a JSON value tree's conversion does).
  double Double() const;
  int64_t Integer() const;
  std::string_view Text() const;

  template <class T>
  T get() const;

 private:
  friend class GScriptTape;
  const GScriptTape* tape_ = nullptr;
  Kind kind_ = Kind::kNull;
  uint32_t count_ = 0;     // elements or members
  uint32_t first_ = 0;     // a container's first link; a string's first byte
  uint32_t length_ = 0;    // a string's bytes
  uint32_t keyFirst_ = 0;  // a member's name
  uint32_t keyLength_ = 0;
  int64_t integer_ = 0;  // booleans, integers and unsigned integers (as bits)
  double float_ = 0;
};

template <>
inline bool GScriptValue::get<bool>() const {
  return Boolean();
}
template <>
inline double GScriptValue::get<double>() const {
  return Double();
}
template <>
inline int64_t GScriptValue::get<int64_t>() const {
  return Integer();
}
template <>
inline std::string GScriptValue::get<std::string>() const {
  return std::string(Text());
}

// Builds one value from parser events. Begin() drops the value before; a
// value taken stays valid until the next Begin().
class GScriptTape {
 public:
  bool Building() const { return building_; }
  void Begin();
  // A scalar; true when it completed the value.
  bool AddNull();
  bool AddBoolean(bool value);
  bool AddInteger(int64_t value);
  bool AddUnsigned(uint64_t value);
  bool AddFloat(double value);
  bool AddString(std::string_view text);
  void StartObject() { Open(GScriptValue::Kind::kObject); }
  void StartArray() { Open(GScriptValue::Kind::kArray); }
  void Key(std::string_view key);
  // The end of the innermost container; true when it completed the value.
  bool End();
  const GScriptValue& Take() {
    building_ = false;
    return nodes_.front();
  }

 private:
  friend class GScriptValue;
  struct OpenContainer {
    uint32_t node;
    size_t pendingStart;
  };

  uint32_t Add(GScriptValue::Kind kind);
  void Open(GScriptValue::Kind kind);
  uint32_t Store(std::string_view text);

  bool building_ = false;
  std::vector<GScriptValue> nodes_;
  std::vector<uint32_t> links_;    // each container's children, in order
  std::vector<uint32_t> pending_;  // children of the open containers
  std::vector<OpenContainer> open_;
  std::string text_;  // strings and names
  uint32_t keyFirst_ = 0;
  uint32_t keyLength_ = 0;
};

const GScriptValue& GScriptValue::operator[](size_t index) const {
  assert(index < size() && "GScriptValue element out of range");
  return tape_->nodes_[tape_->links_[first_ + index]];
}

std::string_view GScriptValue::Key() const {
  return std::string_view(tape_->text_.data() + keyFirst_, keyLength_);
}
