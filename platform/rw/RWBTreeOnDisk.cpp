/*
 * Stores and edits a B-tree of fixed-length keys, reading each node from the record file into
 * memory, changing it there and writing it straight back. A base record holds the root offset and
 * key count, so operations that change either one finish by rewriting it. Insertion and removal
 * both work in one downward pass: full children are split, and thin ones refilled, before the
 * descent enters them, so no step has to climb back up. Nodes pass through the shared scratch_
 * buffer, which is valid only within a single read or write. Structural damage and failed writes
 * mark the file manager, and the public operations check its status before starting.
 */
#include "rw/RWBTreeOnDisk.h"

#include <cstring>
#include <utility>

namespace {

// Base record: magic, format version, key length, half order, root node,
// number of keys, reserved.
constexpr char kMagic[4] = {'Z', 'R', 'B', 'T'};
constexpr uint32_t kFormatVersion = 1;
// The fields take up 28 bytes; the last four are the reserved part and are written as zero.
constexpr RWspace kBaseSize = 32;
constexpr uint32_t kMaxKeyLength = 256;
// With a half order of 1 a node could hold just one key, and a split would leave both halves
// empty.
constexpr uint32_t kMinHalfOrder = 2;
// Together with the key length limit this caps a node at 8 + 127 * 256 + 127 * 8 + 128 * 8 = 34560
// bytes.
constexpr uint32_t kMaxHalfOrder = 64;
// Deeper than any tree a file can hold: a longer chain is a cycle.
constexpr int kMaxDepth = 40;

int CompareText(const char* a, const char* b, size_t length) { return std::strncmp(a, b, length); }

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetU32(const unsigned char* bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return value;
}

void PutI64(unsigned char* bytes, int64_t value) {
  // Going through the unsigned type keeps the shifts well defined for negative values.
  const auto raw = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(raw >> (8 * i));
}

int64_t GetI64(const unsigned char* bytes) {
  uint64_t raw = 0;
  for (int i = 0; i < 8; ++i) raw |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<int64_t>(raw);
}

}  // namespace

RWBTreeOnDisk::RWBTreeOnDisk(RWFileManager& file, unsigned /*nbuf*/, createMode mode,
                             unsigned keyLength, RWBoolean ignoreNull, RWoffset start,
                             styleMode /*style*/, unsigned halfOrder, unsigned /*minFill*/)
    : file_(file),
      compare_(&CompareText),
      keyLength_(keyLength),
      ignoreNull_(ignoreNull != 0),
      halfOrder_(halfOrder) {
  // Returning here leaves valid_ false, so every later operation refuses to run and status()
  // reports a bad tree unless the file has an error of its own.
  if (file_.status() != RWFileManager::kStatusOk || keyLength_ == 0 || keyLength_ > kMaxKeyLength ||
      halfOrder_ < kMinHalfOrder || halfOrder_ > kMaxHalfOrder) {
    return;
  }
  // A new base record is made only when neither the caller nor the file names one. An offset that
  // exists but does not hold a matching tree is an error and is never overwritten.
  base_ = start == RWNIL ? file_.start() : start;
  if (base_ == RWNIL) {
    if (mode == autoCreate) valid_ = CreateBase();
    return;
  }
  valid_ = OpenBase();
  if (!valid_) base_ = RWNIL;
}

void RWBTreeOnDisk::setComparison(RWdiskTreeCompare compare) {
  // Null restores the default text order. Changing the order of a tree that already has keys would
  // make searches take wrong branches.
  compare_ = compare != nullptr ? compare : &CompareText;
}

int32_t RWBTreeOnDisk::status() const {
  const int32_t fileStatus = file_.status();
  if (fileStatus != RWFileManager::kStatusOk) return fileStatus;
  return valid_ ? RWFileManager::kStatusOk : RWFileManager::kStatusBadTree;
}

bool RWBTreeOnDisk::Usable() const { return valid_ && file_.status() == RWFileManager::kStatusOk; }

// Returns false so that a caller can mark the damage and fail in one statement.
bool RWBTreeOnDisk::Damaged() {
  file_.markDamaged(RWFileManager::kStatusBadTree);
  return false;
}

namespace {

// A full node has 2t - 1 keys for half order t, so it splits into two nodes of t - 1 keys with one
// key left over for the parent.
uint32_t MaxKeys(uint32_t halfOrder) { return 2 * halfOrder - 1; }

RWspace NodeSize(uint32_t halfOrder, uint32_t keyLength) {
  const uint32_t maxKeys = MaxKeys(halfOrder);
  // Count and leaf flag, then all key slots, all values and all child offsets. Every node has room
  // for the maximum, leaves included: half order 10 with 16-byte keys gives 8 + 304 + 152 + 160 =
  // 624 bytes.
  return 8 + maxKeys * keyLength + maxKeys * 8 + (maxKeys + 1) * 8;
}

}  // namespace

std::string RWBTreeOnDisk::MakeKey(const char* key) const {
  std::string block(keyLength_, '\0');
  if (key == nullptr) return block;
  // In text mode copying stops at the terminating zero; with ignoreNull_ set the caller must
  // supply keyLength_ readable bytes. With length 4, the text "ab" becomes a, b, 0, 0 and "abcdef"
  // becomes "abcd".
  size_t length = 0;
  while (length < keyLength_ && (ignoreNull_ || key[length] != '\0')) ++length;
  std::memcpy(block.data(), key, length);
  return block;
}

int RWBTreeOnDisk::Compare(const char* a, const char* b) const {
  return compare_(a, b, keyLength_);
}

char* RWBTreeOnDisk::KeyAt(Node& node, uint32_t index) const {
  return node.keys.data() + static_cast<size_t>(index) * keyLength_;
}

// The result also serves as a child index: child i holds the keys below key i, and a result equal
// to count leads to the last child.
uint32_t RWBTreeOnDisk::Search(Node& node, const char* key, bool* equal) const {
  for (uint32_t i = 0; i < node.count; ++i) {
    const int order = Compare(key, KeyAt(node, i));
    if (order <= 0) {
      *equal = order == 0;
      return i;
    }
  }
  *equal = false;
  return node.count;
}

bool RWBTreeOnDisk::CreateBase() {
  base_ = file_.allocate(kBaseSize);
  if (base_ == RWNIL) return false;
  // An empty tree has no node at all; the first insertion allocates the root.
  root_ = RWNIL;
  entries_ = 0;
  return WriteBase();
}

bool RWBTreeOnDisk::OpenBase() {
  unsigned char bytes[kBaseSize] = {};
  if (file_.allocatedSize(base_) < kBaseSize) return Damaged();
  if (!file_.SeekTo(static_cast<uint64_t>(base_)) || !file_.Read(bytes, sizeof bytes)) {
    return Damaged();
  }
  const uint32_t halfOrder = GetU32(bytes + 12);
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || GetU32(bytes + 4) != kFormatVersion ||
      GetU32(bytes + 8) != keyLength_ || halfOrder < kMinHalfOrder || halfOrder > kMaxHalfOrder) {
    return Damaged();
  }
  // The stored half order replaces the constructor's, because the node size and every slot
  // position depend on it.
  halfOrder_ = halfOrder;
  root_ = GetI64(bytes + 16);
  entries_ = GetU32(bytes + 24);
  return true;
}

bool RWBTreeOnDisk::WriteBase() {
  unsigned char bytes[kBaseSize] = {};
  std::memcpy(bytes, kMagic, sizeof kMagic);
  PutU32(bytes + 4, kFormatVersion);
  PutU32(bytes + 8, keyLength_);
  PutU32(bytes + 12, halfOrder_);
  PutI64(bytes + 16, root_);
  PutU32(bytes + 24, entries_);
  if (!file_.SeekTo(static_cast<uint64_t>(base_)) || !file_.Write(bytes, sizeof bytes)) {
    file_.markDamaged(RWFileManager::kStatusIoError);
    return false;
  }
  return true;
}

RWBTreeOnDisk::Node RWBTreeOnDisk::NewNode(bool leaf) const {
  const uint32_t maxKeys = MaxKeys(halfOrder_);
  Node node;
  node.leaf = leaf;
  // The arrays get their full size at once, so later code may write to any slot up to the maximum
  // without resizing. The offset stays nil until AllocateNode or ReadNode sets it.
  node.keys.assign(static_cast<size_t>(maxKeys) * keyLength_, '\0');
  node.values.assign(maxKeys, 0);
  node.children.assign(maxKeys + 1, RWNIL);
  return node;
}

bool RWBTreeOnDisk::ReadNode(RWoffset offset, Node* node) {
  const RWspace size = NodeSize(halfOrder_, keyLength_);
  // Checked before the read, so that a stray offset is not parsed as a node.
  if (file_.allocatedSize(offset) < size) return Damaged();
  std::vector<unsigned char>& bytes = scratch_;
  bytes.resize(size);
  if (!file_.SeekTo(static_cast<uint64_t>(offset)) || !file_.Read(bytes.data(), size)) {
    return Damaged();
  }
  const uint32_t maxKeys = MaxKeys(halfOrder_);
  const uint32_t count = GetU32(bytes.data());
  const uint32_t leaf = GetU32(bytes.data() + 4);
  // The count is checked before it is used as an index. An inner node without keys is refused,
  // while an empty leaf is let through here.
  if (count > maxKeys || leaf > 1 || (leaf == 0 && count == 0)) return Damaged();
  *node = NewNode(leaf == 1);
  node->offset = offset;
  node->count = count;
  const unsigned char* at = bytes.data() + 8;
  std::memcpy(node->keys.data(), at, node->keys.size());
  at += node->keys.size();
  for (uint32_t i = 0; i < maxKeys; ++i, at += 8) node->values[i] = GetI64(at);
  for (uint32_t i = 0; i <= maxKeys; ++i, at += 8) node->children[i] = GetI64(at);
  return true;
}

bool RWBTreeOnDisk::WriteNode(Node& node) {
  const uint32_t maxKeys = MaxKeys(halfOrder_);
  std::vector<unsigned char>& bytes = scratch_;
  bytes.assign(NodeSize(halfOrder_, keyLength_), 0);
  PutU32(bytes.data(), node.count);
  PutU32(bytes.data() + 4, node.leaf ? 1 : 0);
  unsigned char* at = bytes.data() + 8;
  // Slots beyond the count are written as zeros and nil, never stale.
  std::memcpy(at, node.keys.data(), static_cast<size_t>(node.count) * keyLength_);
  // Moves past all key slots, not just the used ones, so values and children stay at fixed
  // positions.
  at += node.keys.size();
  for (uint32_t i = 0; i < maxKeys; ++i, at += 8) PutI64(at, i < node.count ? node.values[i] : 0);
  for (uint32_t i = 0; i <= maxKeys; ++i, at += 8) {
    PutI64(at, !node.leaf && i <= node.count ? node.children[i] : RWNIL);
  }
  if (!file_.SeekTo(static_cast<uint64_t>(node.offset)) ||
      !file_.Write(bytes.data(), bytes.size())) {
    file_.markDamaged(RWFileManager::kStatusIoError);
    return false;
  }
  return true;
}

bool RWBTreeOnDisk::AllocateNode(Node* node) {
  node->offset = file_.allocate(NodeSize(halfOrder_, keyLength_));
  return node->offset != RWNIL;
}

bool RWBTreeOnDisk::FreeNode(const Node& node) { return file_.deallocate(node.offset); }

// Copies a key and its value only; callers move child offsets themselves.
void RWBTreeOnDisk::CopyEntry(Node& to, uint32_t toIndex, Node& from, uint32_t fromIndex) const {
  std::memmove(KeyAt(to, toIndex), KeyAt(from, fromIndex), keyLength_);
  to.values[toIndex] = from.values[fromIndex];
}

void RWBTreeOnDisk::InsertEntry(Node& node, uint32_t index, const char* key,
                                RWstoredValue value) const {
  // Shifts from the end so that no entry is overwritten before it has been copied. The node must
  // have a free slot, and `key` must not point into this node's own keys.
  for (uint32_t i = node.count; i > index; --i) CopyEntry(node, i, node, i - 1);
  std::memcpy(KeyAt(node, index), key, keyLength_);
  node.values[index] = value;
  ++node.count;
}

void RWBTreeOnDisk::EraseEntry(Node& node, uint32_t index) const {
  for (uint32_t i = index; i + 1 < node.count; ++i) CopyEntry(node, i, node, i + 1);
  --node.count;
}

// Splits a full child around its middle key, which moves up into the parent at `index`. With t =
// 2, a child 10, 20, 30 keeps 10, the new right node gets 30, and 20 goes up. The parent must not
// be full.
bool RWBTreeOnDisk::SplitChild(Node& parent, uint32_t index, Node& child, Node* right) {
  const uint32_t t = halfOrder_;
  *right = NewNode(child.leaf);
  // Allocation comes first, so a failure here leaves the parent and child unchanged.
  if (!AllocateNode(right)) return false;
  right->count = t - 1;
  for (uint32_t i = 0; i < t - 1; ++i) CopyEntry(*right, i, child, t + i);
  if (!child.leaf) {
    for (uint32_t i = 0; i < t; ++i) right->children[i] = child.children[t + i];
  }
  child.count = t - 1;
  // Must run before InsertEntry, which raises parent.count; the gap it opens takes the new right
  // node.
  for (uint32_t i = parent.count + 1; i > index + 1; --i)
    parent.children[i] = parent.children[i - 1];
  // Lowering child.count did not erase the slot, so the middle key can still be read at t - 1.
  InsertEntry(parent, index, KeyAt(child, t - 1), child.values[t - 1]);
  parent.children[index + 1] = right->offset;
  return WriteNode(child) && WriteNode(*right) && WriteNode(parent);
}

// The node passed in must have room for one more key. Splitting a full child before entering it
// keeps that true at each level and gives the parent room for the key moving up.
bool RWBTreeOnDisk::InsertNonFull(Node& node, const char* key, RWstoredValue value, int depth) {
  if (depth > kMaxDepth) return Damaged();
  bool equal = false;
  uint32_t index = Search(node, key, &equal);
  if (equal) return false;
  if (node.leaf) {
    InsertEntry(node, index, key, value);
    return WriteNode(node);
  }
  Node child;
  if (!ReadNode(node.children[index], &child)) return false;
  if (child.count == MaxKeys(halfOrder_)) {
    Node right;
    if (!SplitChild(node, index, child, &right)) return false;
    // The slot at `index` now holds the key that moved up, which decides the half to enter. For 25
    // and a split of 10, 20, 30, the key 20 went up and the descent goes to the node with 30.
    const int order = Compare(key, KeyAt(node, index));
    if (order == 0) return false;
    if (order > 0) return InsertNonFull(right, key, value, depth + 1);
  }
  return InsertNonFull(child, key, value, depth + 1);
}

RWBoolean RWBTreeOnDisk::insertKeyAndValue(const char* key, RWstoredValue value) {
  if (!Usable()) return 0;
  const std::string block = MakeKey(key);
  RWstoredValue existing = 0;
  // Looking first keeps a duplicate from splitting nodes on the way down. The second check tells a
  // failed search from an absent key.
  if (findKeyAndValue(block.data(), existing) || !Usable()) return 0;
  if (root_ == RWNIL) {
    Node root = NewNode(true);
    InsertEntry(root, 0, block.data(), value);
    if (!AllocateNode(&root) || !WriteNode(root)) return 0;
    root_ = root.offset;
  } else {
    Node root;
    if (!ReadNode(root_, &root)) return 0;
    // A full root gets a new parent with the old root as its only child, then is split. This is
    // the only way the tree grows taller.
    if (root.count == MaxKeys(halfOrder_)) {
      Node top = NewNode(false);
      top.children[0] = root.offset;
      Node right;
      if (!AllocateNode(&top) || !SplitChild(top, 0, root, &right)) return 0;
      root_ = top.offset;
      // Saved before going on, since the old root now covers only the left half of the keys.
      if (!WriteBase()) return 0;
      root = std::move(top);
    }
    if (!InsertNonFull(root, block.data(), value, 0)) return 0;
  }
  ++entries_;
  return WriteBase() ? 1 : 0;
}

RWBoolean RWBTreeOnDisk::findKeyAndValue(const char* key, RWstoredValue& value) {
  if (!Usable()) return 0;
  const std::string block = MakeKey(key);
  RWoffset at = root_;
  for (int depth = 0; at != RWNIL; ++depth) {
    Node node;
    if (depth > kMaxDepth) return Damaged();
    if (!ReadNode(at, &node)) return 0;
    bool equal = false;
    const uint32_t index = Search(node, block.data(), &equal);
    if (equal) {
      value = node.values[index];
      return 1;
    }
    // The search ends at a leaf; `value` is left untouched when the key is absent.
    at = node.leaf ? RWNIL : node.children[index];
  }
  return 0;
}

// Joins left, the parent's entry at `index` and right into left, then frees right. Two children at
// the minimum of t - 1 keys give 2t - 1, exactly a full node. The parent loses one key, so a root
// that had one ends up empty.
bool RWBTreeOnDisk::Merge(Node& parent, uint32_t index, Node& left, Node& right) {
  if (left.leaf != right.leaf || left.count + 1 + right.count > MaxKeys(halfOrder_)) {
    return Damaged();
  }
  const uint32_t base = left.count;
  CopyEntry(left, base, parent, index);
  for (uint32_t i = 0; i < right.count; ++i) CopyEntry(left, base + 1 + i, right, i);
  if (!left.leaf) {
    for (uint32_t i = 0; i <= right.count; ++i) left.children[base + 1 + i] = right.children[i];
  }
  left.count = base + 1 + right.count;
  // Drops the offset of the right node; this needs the parent's old count, so EraseEntry comes
  // after it.
  for (uint32_t i = index + 1; i < parent.count; ++i) parent.children[i] = parent.children[i + 1];
  EraseEntry(parent, index);
  return WriteNode(left) && WriteNode(parent) && FreeNode(right);
}

// Rotates one entry through the parent, since moving it directly would break the order. Left 10,
// 20 with separator 30 and child 40 becomes left 10, separator 20 and child 30, 40.
bool RWBTreeOnDisk::BorrowFromLeft(Node& parent, uint32_t index, Node& child, Node& left) {
  if (left.leaf != child.leaf) return Damaged();
  if (!child.leaf) {
    for (uint32_t i = child.count + 1; i > 0; --i) child.children[i] = child.children[i - 1];
    // The last subtree of left lies between the two separators, so it becomes the child's first.
    // Both counts must still be the old ones here.
    child.children[0] = left.children[left.count];
  }
  InsertEntry(child, 0, KeyAt(parent, index - 1), parent.values[index - 1]);
  CopyEntry(parent, index - 1, left, left.count - 1);
  --left.count;
  return WriteNode(left) && WriteNode(child) && WriteNode(parent);
}

bool RWBTreeOnDisk::BorrowFromRight(Node& parent, uint32_t index, Node& child, Node& right) {
  if (right.leaf != child.leaf) return Damaged();
  CopyEntry(child, child.count, parent, index);
  if (!child.leaf) child.children[child.count + 1] = right.children[0];
  ++child.count;
  CopyEntry(parent, index, right, 0);
  if (!right.leaf) {
    // Uses the old count to move all remaining children down, so it has to precede EraseEntry.
    for (uint32_t i = 0; i < right.count; ++i) right.children[i] = right.children[i + 1];
  }
  EraseEntry(right, 0);
  return WriteNode(right) && WriteNode(child) && WriteNode(parent);
}

// Finds the largest or smallest entry of a subtree. The node is taken by value, so the caller's
// copy is not replaced during the descent.
bool RWBTreeOnDisk::EdgeEntry(Node node, bool last, std::string* key, RWstoredValue* value,
                              int depth) {
  while (!node.leaf) {
    if (++depth > kMaxDepth) return Damaged();
    const RWoffset next = node.children[last ? node.count : 0];
    if (!ReadNode(next, &node)) return false;
  }
  if (node.count == 0) return Damaged();
  const uint32_t index = last ? node.count - 1 : 0;
  key->assign(KeyAt(node, index), keyLength_);
  *value = node.values[index];
  return true;
}

bool RWBTreeOnDisk::RemoveFrom(Node& node, const char* key, RWstoredValue* value, bool* found,
                               int depth) {
  if (depth > kMaxDepth) return Damaged();
  const uint32_t t = halfOrder_;
  bool equal = false;
  const uint32_t index = Search(node, key, &equal);
  if (node.leaf) {
    *found = equal;
    if (!equal) return true;
    *value = node.values[index];
    EraseEntry(node, index);
    return WriteNode(node);
  }
  if (equal) {
    // The key sits in an inner node: replace it by its neighbour from a child
    // that can spare a key, or merge the two children around it and go on.
    *value = node.values[index];
    *found = true;
    Node left;
    Node right;
    if (!ReadNode(node.children[index], &left) || !ReadNode(node.children[index + 1], &right)) {
      return false;
    }
    // A donor needs at least t keys, because RemoveFrom will take one from it.
    const bool useLeft = left.count >= t;
    if (useLeft || right.count >= t) {
      Node& donor = useLeft ? left : right;
      std::string neighbour;
      RWstoredValue neighbourValue = 0;
      // The neighbour is copied out before it is removed: the largest key on the left or the
      // smallest on the right, either of which can stand in this slot without breaking the order.
      if (!EdgeEntry(donor, useLeft, &neighbour, &neighbourValue, depth + 1)) return false;
      bool removed = false;
      RWstoredValue ignored = 0;
      if (!RemoveFrom(donor, neighbour.data(), &ignored, &removed, depth + 1)) return false;
      if (!removed) return Damaged();
      std::memcpy(KeyAt(node, index), neighbour.data(), keyLength_);
      node.values[index] = neighbourValue;
      return WriteNode(node);
    }
    // Both children are at the minimum, so the key moves down into the merged node and is removed
    // from there.
    if (!Merge(node, index, left, right)) return false;
    bool removed = false;
    RWstoredValue ignored = 0;
    if (!RemoveFrom(left, key, &ignored, &removed, depth + 1)) return false;
    return removed ? true : Damaged();
  }
  // Make sure the child to descend into can lose a key.
  Node child;
  if (!ReadNode(node.children[index], &child)) return false;
  // Borrowing is tried first, as a sibling with t keys would make a merge of t + 1 + (t - 1) = 2t
  // keys, one too many. When neither sibling can spare a key, a merge always fits.
  if (child.count < t) {
    Node left;
    Node right;
    const bool hasLeft = index > 0;
    const bool hasRight = index < node.count;
    if (hasLeft && !ReadNode(node.children[index - 1], &left)) return false;
    if (hasRight && !ReadNode(node.children[index + 1], &right)) return false;
    if (hasLeft && left.count >= t) {
      if (!BorrowFromLeft(node, index, child, left)) return false;
    } else if (hasRight && right.count >= t) {
      if (!BorrowFromRight(node, index, child, right)) return false;
    } else if (hasRight) {
      if (!Merge(node, index, child, right)) return false;
    } else {
      // The last child has no right sibling, so it is absorbed into the left one and the descent
      // continues there.
      if (!Merge(node, index - 1, left, child)) return false;
      child = std::move(left);
    }
  }
  return RemoveFrom(child, key, value, found, depth + 1);
}

RWBoolean RWBTreeOnDisk::removeKeyAndValue(const char* key, RWstoredValue& value) {
  if (!Usable() || root_ == RWNIL) return 0;
  const std::string block = MakeKey(key);
  Node root;
  if (!ReadNode(root_, &root)) return 0;
  bool found = false;
  RWstoredValue removed = 0;
  if (!RemoveFrom(root, block.data(), &removed, &found, 0)) return 0;
  // Merges on the way down may empty the root even when the key was absent.
  if (root.count == 0) {
    // After a merge of the root's last two children, the merged node becomes the root and the tree
    // loses a level. An emptied leaf root leaves the tree without nodes.
    root_ = root.leaf ? RWNIL : root.children[0];
    if (!FreeNode(root)) return 0;
  }
  if (found) {
    value = removed;
    if (entries_ > 0) --entries_;
  }
  // The base is written even when the key was absent, because the root may have changed.
  return WriteBase() && found ? 1 : 0;
}

bool RWBTreeOnDisk::Visit(RWoffset offset, RWdiskTreeApply apply, void* user, bool freeNodes,
                          int depth, uint64_t* budget) {
  if (depth > kMaxDepth || *budget == 0) return Damaged();
  // The budget is shared by the whole walk, so it also stops loops and repeated subtrees that stay
  // within the depth limit.
  --*budget;
  Node node;
  if (!ReadNode(offset, &node)) return false;
  // The extra byte stays zero, so a key that fills all keyLength_ bytes is still terminated for
  // `apply`.
  std::vector<char> key(keyLength_ + 1, '\0');
  for (uint32_t i = 0; i <= node.count; ++i) {
    // Child i is visited before key i, and the last child after the last key, which gives
    // ascending order.
    if (!node.leaf && !Visit(node.children[i], apply, user, freeNodes, depth + 1, budget)) {
      return false;
    }
    if (i < node.count && apply != nullptr) {
      std::memcpy(key.data(), KeyAt(node, i), keyLength_);
      apply(key.data(), node.values[i], user);
    }
  }
  // Freed only after its subtrees, once its child offsets are no longer needed.
  return !freeNodes || FreeNode(node);
}

namespace {

// Every node visit must be a distinct block of the file.
uint64_t VisitBudget(const RWFileManager& file, RWspace nodeSize) {
  // More visits than nodes that fit in the file mean some node was reached twice. With 624-byte
  // nodes and 6240 bytes of data the budget is 11.
  return file.endData() / nodeSize + 1;
}

}  // namespace

void RWBTreeOnDisk::clear() {
  if (!Usable()) return;
  uint64_t budget = VisitBudget(file_, NodeSize(halfOrder_, keyLength_));
  // The root and count are reset only once the whole walk has succeeded. The base record stays
  // allocated, so the tree can be filled again.
  if (root_ != RWNIL && !Visit(root_, nullptr, nullptr, true, 0, &budget)) return;
  root_ = RWNIL;
  entries_ = 0;
  WriteBase();
}

void RWBTreeOnDisk::applyToKeyAndValue(RWdiskTreeApply apply, void* user) {
  if (!Usable() || root_ == RWNIL || apply == nullptr) return;
  uint64_t budget = VisitBudget(file_, NodeSize(halfOrder_, keyLength_));
  // The walk holds copies of the nodes on its path, so `apply` must not insert into or remove from
  // this tree.
  Visit(root_, apply, user, false, 0, &budget);
}
