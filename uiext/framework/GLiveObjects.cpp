/*
 * Hands out ids for live objects and turns them back into pointers through one process-wide map.
 * Register, Find and Unregister each hold the mutex during their map access.
 */
#include "uiext/framework/GLiveObjects.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Entry {
  GLiveObjects::Kind kind;
  void* object;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<uint32_t, Entry> entries;
  uint32_t next = 1;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

uint32_t GLiveObjects::Register(Kind kind, void* object) {
  if (object == nullptr) {
    return 0;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // The counter starts at 1 and wraps to 0 after handing out 0xFFFFFFFF, so 0 marks exhaustion.
  if (registry.next == 0) {
    return 0;  // every id was handed out once; none is reused
  }
  const uint32_t id = registry.next++;
  registry.entries.emplace(id, Entry{kind, object});
  return id;
}

void* GLiveObjects::Find(Kind kind, uint32_t id) {
  if (id == 0) {
    return nullptr;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const auto found = registry.entries.find(id);
  if (found == registry.entries.end() || found->second.kind != kind) {
    return nullptr;
  }
  return found->second.object;
}

void GLiveObjects::Unregister(uint32_t id) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Erasing an unknown id does nothing, and the object itself is not deleted.
  registry.entries.erase(id);
}
