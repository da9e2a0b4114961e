#include "rw/RWCollectable.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rw/RWFile.h"
#include "rw/RWvstream.h"

namespace {

constexpr uint16_t kTagNil = 0;
constexpr uint16_t kTagReference = 1;
constexpr uint16_t kTagObject = 2;

struct FactoryEntry {
  RWuserCreator creator;
  std::string name;
};

struct Factory {
  std::mutex lock;
  std::map<RWClassID, FactoryEntry> classes;
};

// Made by the first registration (static constructors run one at a time)
// and deleted when the last class unregisters, so that a library loaded and
// unloaded again leaves nothing behind; a later registration makes it anew.
Factory* gFactory = nullptr;

Factory& TheFactory() {
  if (gFactory == nullptr) gFactory = new Factory;
  return *gFactory;
}

// Called after an unregistration: deletes the factory once it holds no class.
void ReleaseFactoryWhenEmpty() {
  bool empty = false;
  {
    std::lock_guard<std::mutex> guard(gFactory->lock);
    empty = gFactory->classes.empty();
  }
  if (empty) {
    delete gFactory;
    gFactory = nullptr;
  }
}

// Numbering of objects within one top-level save or size computation.
struct WriteContext {
  std::unordered_map<const RWCollectable*, uint32_t> written;
  uint32_t next = 1;
  int depth = 0;
};

struct ReadEntry {
  RWCollectable* object;
  bool complete;
  bool shareable;
};

// Read contexts open in any thread. Every object's destructor looks for
// itself in its thread's read context; while no thread has one (nearly
// always), this count spares it the look at thread-local storage. A thread
// that opened a context counted it itself, so it never reads zero then.
std::atomic<int32_t> gOpenReadContexts{0};

struct ReadContext {
  ReadContext() { gOpenReadContexts.fetch_add(1, std::memory_order_relaxed); }
  ~ReadContext() { gOpenReadContexts.fetch_sub(1, std::memory_order_relaxed); }
  ReadContext(const ReadContext&) = delete;
  ReadContext& operator=(const ReadContext&) = delete;
  std::vector<ReadEntry> read;
  // Where each object read so far stands in `read`.
  std::unordered_map<const RWCollectable*, size_t> indexOf;
  int depth = 0;
};

thread_local WriteContext* tSaveContext = nullptr;
thread_local WriteContext* tSizeContext = nullptr;
thread_local ReadContext* tReadContext = nullptr;

// Opens a context on the outermost call and closes it when that call returns.
template <typename Context>
class ContextScope {
 public:
  explicit ContextScope(Context*& slot) : slot_(slot) {
    if (slot_ == nullptr) {
      owned_ = std::make_unique<Context>();
      slot_ = owned_.get();
    }
    ++slot_->depth;
  }
  ~ContextScope() {
    --slot_->depth;
    if (owned_) slot_ = nullptr;
  }
  Context& operator*() { return *slot_; }
  Context* operator->() { return slot_; }

 private:
  Context*& slot_;
  std::unique_ptr<Context> owned_;
};

}  // namespace

RWCollectable::~RWCollectable() {
  if (gOpenReadContexts.load(std::memory_order_relaxed) == 0 || tReadContext == nullptr) return;
  const auto found = tReadContext->indexOf.find(this);
  if (found == tReadContext->indexOf.end()) return;
  tReadContext->read[found->second].object = nullptr;
  tReadContext->indexOf.erase(found);
}

namespace {

RWCollectable* RestoreFailed(RWvistream& stream, RWCollectable*& out) {
  stream.markFailed();
  out = nullptr;
  return nullptr;
}

}  // namespace

RWCollectable* RWCollectable::newSpecies() const { return nullptr; }
RWCollectable* RWCollectable::copy() const { return nullptr; }
RWClassID RWCollectable::isA() const { return kRWUnknownClassID; }
RWspace RWCollectable::binaryStoreSize() const { return 0; }

int RWCollectable::compareTo(const RWCollectable* other) const {
  if (other == this) return 0;
  return reinterpret_cast<uintptr_t>(this) < reinterpret_cast<uintptr_t>(other) ? -1 : 1;
}

unsigned RWCollectable::hash() const {
  const auto address = reinterpret_cast<uintptr_t>(this);
  return static_cast<unsigned>(address ^ (address >> 32));
}

bool RWCollectable::isEqual(const RWCollectable* other) const { return other == this; }

void RWCollectable::restoreGuts(RWvistream&) {}
void RWCollectable::saveGuts(RWvostream&) const {}

void RWCollectable::restoreGuts(RWFile& file) {
  RWpistream stream(file.stream());
  restoreGuts(stream);
  if (stream.fail()) file.stream().setstate(std::ios::failbit);
}

void RWCollectable::saveGuts(RWFile& file) const {
  RWpostream stream(file.stream());
  saveGuts(stream);
}

RWspace RWCollectable::recursiveStoreSize() const {
  ContextScope<WriteContext> context(tSizeContext);
  if (context->written.count(this) != 0) return 6;
  context->written.emplace(this, context->next++);
  return 4 + binaryStoreSize();
}

RWspace rwStoreSizeOf(const RWCollectable* object) {
  return object == nullptr ? 6 : object->recursiveStoreSize();
}

void RWCollectable::recursiveSaveOn(RWvostream& stream) const {
  ContextScope<WriteContext> context(tSaveContext);
  const auto found = context->written.find(this);
  if (found != context->written.end()) {
    stream << kTagReference << found->second;
    return;
  }
  context->written.emplace(this, context->next++);
  stream << kTagObject << isA();
  saveGuts(stream);
}

void RWCollectable::recursiveSaveOn(RWFile& file) const {
  RWpostream stream(file.stream());
  recursiveSaveOn(stream);
}

RWvistream& RWCollectable::tryRecursiveRestore(RWvistream& stream, RWCollectable*& out,
                                               RWRestoreSlot slot, RWClassCheck check) {
  const auto refused = [&check](RWClassID id) {
    return check.accepts != nullptr && !check.accepts(id, check.expected);
  };
  out = nullptr;
  ContextScope<ReadContext> context(tReadContext);
  uint16_t tag = 0;
  stream >> tag;
  if (stream.fail()) return stream;
  if (tag == kTagNil) {
    uint32_t zero = 1;
    stream >> zero;
    if (zero != 0) RestoreFailed(stream, out);
    return stream;
  }
  if (tag == kTagReference) {
    uint32_t index = 0;
    stream >> index;
    if (stream.fail() || slot == RWRestoreSlot::Owned || index == 0 ||
        index > context->read.size()) {
      RestoreFailed(stream, out);
      return stream;
    }
    const ReadEntry& entry = context->read[index - 1];
    if (entry.object == nullptr || refused(entry.object->isA())) {
      RestoreFailed(stream, out);
      return stream;
    }
    if (slot == RWRestoreSlot::Link) {
      // Only an object still being read (an ancestor) is sure to be alive: a
      // completed one may already have been deleted by the reader that took it.
      if (entry.complete) {
        RestoreFailed(stream, out);
        return stream;
      }
      out = entry.object;
      return stream;
    }
    if (!entry.complete || !entry.shareable) {
      RestoreFailed(stream, out);
      return stream;
    }
    out = entry.object;
    return stream;
  }
  if (tag != kTagObject || slot == RWRestoreSlot::Link || context->depth > kRWMaxRestoreDepth) {
    RestoreFailed(stream, out);
    return stream;
  }
  RWClassID id = 0;
  stream >> id;
  if (stream.fail()) return stream;
  if (refused(id)) {
    RestoreFailed(stream, out);
    return stream;
  }
  RWCollectable* object = rwCreateFromFactory(id);
  if (object == nullptr) {
    RestoreFailed(stream, out);
    return stream;
  }
  const size_t index = context->read.size();
  context->read.push_back({object, false, slot == RWRestoreSlot::Shared});
  context->indexOf[object] = index;
  object->restoreGuts(stream);
  if (stream.fail()) {
    context->read[index].object = nullptr;
    delete object;
    return stream;
  }
  context->read[index].complete = true;
  out = object;
  return stream;
}

RWFile& RWCollectable::tryRecursiveRestore(RWFile& file, RWCollectable*& out, RWRestoreSlot slot) {
  RWpistream stream(file.stream());
  tryRecursiveRestore(stream, out, slot);
  if (stream.fail()) file.stream().setstate(std::ios::failbit);
  return file;
}

RWvostream& operator<<(RWvostream& stream, const RWCollectable* object) {
  if (object == nullptr) {
    // A nil pointer outside any save still takes its 6 bytes.
    stream << kTagNil << uint32_t{0};
    return stream;
  }
  object->recursiveSaveOn(stream);
  return stream;
}

RWvostream& operator<<(RWvostream& stream, const RWCollectable& object) {
  return stream << &object;
}

RWFile& operator<<(RWFile& file, const RWCollectable* object) {
  RWpostream stream(file.stream());
  stream << object;
  return file;
}

RWFile& operator<<(RWFile& file, const RWCollectable& object) { return file << &object; }

void rwAddToFactory(RWuserCreator creator, RWClassID id, const RWStringID& name) {
  Factory& factory = TheFactory();
  std::lock_guard<std::mutex> guard(factory.lock);
  factory.classes[id] = FactoryEntry{creator, name.str()};
}

namespace {

// Erases the class of `id` and every class registered under `name` (when
// not null); deletes the factory once it holds no class. Allocates nothing,
// so that it may run from a static destructor while a library unloads.
void RemoveFromFactory(const RWClassID* id, const char* name) noexcept {
  if (gFactory == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(gFactory->lock);
    if (id != nullptr) gFactory->classes.erase(*id);
    for (auto it = gFactory->classes.begin(); name != nullptr && it != gFactory->classes.end();) {
      it = it->second.name == name ? gFactory->classes.erase(it) : std::next(it);
    }
  }
  ReleaseFactoryWhenEmpty();
}

}  // namespace

void rwRemoveFromFactory(RWClassID id) { RemoveFromFactory(&id, nullptr); }

void rwRemoveFromFactory(const RWStringID& name) { RemoveFromFactory(nullptr, name.str().c_str()); }

void rwRemoveFromFactory(RWClassID id, const char* name) noexcept { RemoveFromFactory(&id, name); }

RWuserCreator rwFactoryCreator(RWClassID id) {
  Factory& factory = TheFactory();
  std::lock_guard<std::mutex> guard(factory.lock);
  const auto found = factory.classes.find(id);
  return found != factory.classes.end() ? found->second.creator : nullptr;
}

RWCollectable* rwCreateFromFactory(RWClassID id) {
  RWuserCreator creator = nullptr;
  {
    Factory& factory = TheFactory();
    std::lock_guard<std::mutex> guard(factory.lock);
    const auto found = factory.classes.find(id);
    if (found == factory.classes.end()) return nullptr;
    creator = found->second.creator;
  }
  return creator != nullptr ? creator() : nullptr;
}

bool rwIsInFactory(RWClassID id) {
  Factory& factory = TheFactory();
  std::lock_guard<std::mutex> guard(factory.lock);
  return factory.classes.count(id) != 0;
}

std::vector<RWClassID> rwFactoryClassIds() {
  Factory& factory = TheFactory();
  std::lock_guard<std::mutex> guard(factory.lock);
  std::vector<RWClassID> ids;
  for (const auto& entry : factory.classes) ids.push_back(entry.first);
  return ids;
}

const char* rwFactoryClassName(RWClassID id) {
  Factory& factory = TheFactory();
  std::lock_guard<std::mutex> guard(factory.lock);
  const auto found = factory.classes.find(id);
  return found == factory.classes.end() ? nullptr : found->second.name.c_str();
}
