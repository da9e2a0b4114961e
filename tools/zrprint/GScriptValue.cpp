/*
 * Builds a tree of JSON values from parser events and answers lookups in it. Values sit in one
 * flat array and refer to each other by index, because the array moves as it grows. While a
 * container is open, its children's indices wait on pending_; End() moves them as one run to
 * links_, where first_ and count_ find them. A member's name has to come through Key() before its
 * value. Each scalar and each End() answers whether the outermost value is complete, which is when
 * no container is open.
 */
#include "zrprint/GScriptValue.h"

#include <algorithm>
#include <cassert>
#include <cstring>

const GScriptValue* GScriptValue::Find(std::string_view name) const {
  if (!is_object()) return nullptr;
  // Names are unique once the object is complete, and an object of a script
  // has a handful of members: compared by length and first byte before
  // their bytes.
  const char* text = tape_->text_.data();
  const uint32_t* link = tape_->links_.data() + first_;
  for (uint32_t i = 0; i < count_; ++i) {
    const GScriptValue& member = tape_->nodes_[link[i]];
    // An empty name is settled by length alone: name[0] must not be read then.
    if (member.keyLength_ == name.size() &&
        (name.empty() || (text[member.keyFirst_] == name[0] &&
                          std::memcmp(text + member.keyFirst_, name.data(), name.size()) == 0)))
      return &member;
  }
  return nullptr;
}

double GScriptValue::Double() const {
  switch (kind_) {
    case Kind::kInteger:
      return static_cast<double>(integer_);
    case Kind::kUnsigned:
      // The bits are kept as signed, so 18446744073709551615 sits in integer_ as -1; without the
      // inner cast it would come out as -1.0.
      return static_cast<double>(static_cast<uint64_t>(integer_));
    case Kind::kFloat:
      return float_;
    case Kind::kNull:
    case Kind::kBoolean:
    case Kind::kString:
    case Kind::kArray:
    case Kind::kObject:
      break;
  }
  return 0;
}

int64_t GScriptValue::Integer() const {
  // A float loses its fraction toward zero: 2.9 gives 2, -2.9 gives -2.
  return kind_ == Kind::kFloat ? static_cast<int64_t>(float_) : integer_;
}

std::string_view GScriptValue::Text() const {
  return std::string_view(tape_->text_).substr(first_, length_);
}

void GScriptTape::Begin() {
  nodes_.clear();
  links_.clear();
  pending_.clear();
  open_.clear();
  text_.clear();
  keyFirst_ = keyLength_ = 0;
  building_ = true;
}

uint32_t GScriptTape::Store(std::string_view text) {
  const auto first = static_cast<uint32_t>(text_.size());
  text_.append(text);
  return first;
}

void GScriptTape::Key(std::string_view key) {
  keyFirst_ = Store(key);
  keyLength_ = static_cast<uint32_t>(key.size());
}

uint32_t GScriptTape::Add(GScriptValue::Kind kind) {
  const auto index = static_cast<uint32_t>(nodes_.size());
  GScriptValue& value = nodes_.emplace_back();
  value.tape_ = this;
  value.kind_ = kind;
  if (!open_.empty()) {
    if (nodes_[open_.back().node].kind_ == GScriptValue::Kind::kObject) {
      // Copied at once, since members nested in this value overwrite keyFirst_ and keyLength_
      // before its End().
      value.keyFirst_ = keyFirst_;
      value.keyLength_ = keyLength_;
    }
    pending_.push_back(index);
  }
  return index;
}

bool GScriptTape::AddNull() {
  Add(GScriptValue::Kind::kNull);
  return open_.empty();
}

bool GScriptTape::AddBoolean(bool value) {
  nodes_[Add(GScriptValue::Kind::kBoolean)].integer_ = value ? 1 : 0;
  return open_.empty();
}

bool GScriptTape::AddInteger(int64_t value) {
  nodes_[Add(GScriptValue::Kind::kInteger)].integer_ = value;
  return open_.empty();
}

bool GScriptTape::AddUnsigned(uint64_t value) {
  nodes_[Add(GScriptValue::Kind::kUnsigned)].integer_ = static_cast<int64_t>(value);
  return open_.empty();
}

bool GScriptTape::AddFloat(double value) {
  nodes_[Add(GScriptValue::Kind::kFloat)].float_ = value;
  return open_.empty();
}

bool GScriptTape::AddString(std::string_view text) {
  const uint32_t first = Store(text);
  GScriptValue& value = nodes_[Add(GScriptValue::Kind::kString)];
  value.first_ = first;
  value.length_ = static_cast<uint32_t>(text.size());
  return open_.empty();
}

void GScriptTape::Open(GScriptValue::Kind kind) {
  const uint32_t node = Add(kind);
  // pending_ is measured after Add() put the container's own index there, so that index stays
  // behind for the parent when End() takes the children.
  open_.push_back(OpenContainer{node, pending_.size()});
}

bool GScriptTape::End() {
  const OpenContainer container = open_.back();
  open_.pop_back();
  GScriptValue& value = nodes_[container.node];
  const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(container.pendingStart);
  if (value.kind_ == GScriptValue::Kind::kObject) {
    // In name order; of two members of one name the later one stays. An
    // object of a script has a handful of members: sorted in place by
    // insertion (stable, and without the buffer a merge sort takes), a
    // large one by merging.
    const auto before = [this](uint32_t a, uint32_t b) {
      return nodes_[a].Key() < nodes_[b].Key();
    };
    if (pending_.end() - begin <= 16) {
      for (auto it = begin + (begin != pending_.end() ? 1 : 0); it < pending_.end(); ++it) {
        const uint32_t member = *it;
        auto to = it;
        for (; to != begin && before(member, *(to - 1)); --to) *to = *(to - 1);
        *to = member;
      }
    } else {
      std::stable_sort(begin, pending_.end(), before);
    }
    auto kept = begin;
    for (auto it = begin; it != pending_.end(); ++it) {
      // Equal names are now neighbours in the order they came, so dropping each one followed by
      // its equal keeps the last. Members b, a, b at nodes 1, 2, 3 sort to 2, 1, 3, and 2, 3 is
      // kept.
      if (it + 1 != pending_.end() && nodes_[*it].Key() == nodes_[*(it + 1)].Key()) continue;
      *kept++ = *it;
    }
    pending_.erase(kept, pending_.end());
  }
  // Containers inside this one ended earlier and wrote their runs already, so this run is
  // contiguous.
  value.first_ = static_cast<uint32_t>(links_.size());
  value.count_ = static_cast<uint32_t>(pending_.end() - begin);
  links_.insert(links_.end(), begin, pending_.end());
  pending_.erase(begin, pending_.end());
  return open_.empty();
}
