/*
 * Files handlers by name in a channel list and a provider list, and answers open requests by
 * trying the listed handlers in registration order until one returns an object. One mutex guards
 * both lists. Opening and counting walk copies taken under it, so handlers are called without the
 * lock held. Port names are classified from their text alone, without looking at the lists.
 */
#include "foundation/GPortRegistry.h"

#include <algorithm>
#include <string_view>

#include "foundation/GJobChannel.h"
#include "foundation/GPortHandler.h"
#include "foundation/GStringConversion.h"

namespace {

constexpr uint32_t kChannelBits = 0xFFFF;

bool ContainsEveryBit(uint32_t capabilities, uint32_t mask) {
  return (capabilities | mask) == capabilities;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only `text` is folded, so `prefix` must already be lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "<prefix>N" or "<prefix>N:" with one decimal digit N; `prefix` is lower case.
bool IsNumberedDevice(std::string_view name, std::string_view prefix) {
  if (!StartsWithIgnoringCase(name, prefix)) return false;
  // The sizes and index 3 assume a three-letter prefix. "LPT1" and "com2:" pass; "LPT10" fails
  // because its fifth character is not a colon.
  if (name.size() == 4) return IsDigit(name[3]);
  return name.size() == 5 && IsDigit(name[3]) && name[4] == ':';
}

}  // namespace

GPortRegistry::GPortRegistry() = default;
GPortRegistry::~GPortRegistry() = default;

int32_t GPortRegistry::Register(GPortHandler* handler, const RWCString& name) {
  if (handler == nullptr) return 1;
  // Asked before locking, because the mutex is not recursive and a handler may use the registry.
  // The answer fixes the lists the handler goes into; a mask that changes later does not move it.
  const uint32_t capabilities = handler->GetCapabilityMask();
  std::lock_guard<std::mutex> guard(mutex_);
  const auto sameName = [&](const GEntry& entry) { return entry.name == name; };
  // Both lists are searched before either changes, so a listed name belongs to one handler even
  // when that handler sits in both.
  if (std::any_of(channels_.begin(), channels_.end(), sameName) ||
      std::any_of(providers_.begin(), providers_.end(), sameName))
    return 1;
  if ((capabilities & kChannelBits) != 0) channels_.push_back({name, handler});
  if ((capabilities & ~kChannelBits) != 0) providers_.push_back({name, handler});
  return 0;
}

int32_t GPortRegistry::Unregister(const RWCString& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto sameName = [&](const GEntry& entry) { return entry.name == name; };
  std::erase_if(channels_, sameName);
  std::erase_if(providers_, sameName);
  // An emptied list gives its storage back: the graphics driver registers
  // and unregisters its provider once per enable, and its leak report must
  // find nothing of it afterwards.
  if (channels_.empty()) std::vector<GEntry>().swap(channels_);
  // Erasing keeps a vector's capacity; swapping with an empty temporary is what frees it.
  if (providers_.empty()) std::vector<GEntry>().swap(providers_);
  return 0;
}

// The copy holds names and handler pointers, not handlers, so a handler must outlive every walk
// that may still be using a copy.
std::vector<GPortRegistry::GEntry> GPortRegistry::Snapshot(const std::vector<GEntry>& list) {
  std::lock_guard<std::mutex> guard(mutex_);
  return list;
}

GJobChannel* GPortRegistry::OpenChannel(void* context, const RWWString& portName, uint32_t mask) {
  for (const GEntry& entry : Snapshot(channels_)) {
    // The mask is read again on each call, unlike the one used for filing. A `mask` of 0 passes
    // for every listed handler.
    if (!ContainsEveryBit(entry.handler->GetCapabilityMask(), mask)) continue;
    if (GJobChannel* channel = entry.handler->OpenChannel(context, entry.name, mask, portName))
      return channel;
  }
  return nullptr;
}

GPrinterDataBase* GPortRegistry::OpenProvider(void* context, const void* extra, uint32_t mask) {
  for (const GEntry& entry : Snapshot(providers_)) {
    if (!ContainsEveryBit(entry.handler->GetCapabilityMask(), mask)) continue;
    // A handler that cannot serve now (the agent's provider without an
    // agent) is not asked.
    if (!entry.handler->Supports(mask)) continue;
    if (GPrinterDataBase* provider = entry.handler->OpenProvider(context, entry.name, mask, extra))
      return provider;
  }
  return nullptr;
}

int32_t GPortRegistry::CountHandlers(uint32_t mask) {
  int32_t count = 0;
  if ((mask & kChannelBits) != 0) {
    for (const GEntry& entry : Snapshot(channels_)) count += entry.handler->Supports(mask) ? 1 : 0;
  }
  // A handler filed in both lists counts twice for a mask such as 0x10001 when it supports both
  // bits.
  if (mask > kChannelBits) {
    for (const GEntry& entry : Snapshot(providers_)) count += entry.handler->Supports(mask) ? 1 : 0;
  }
  return count;
}

GPortHandler* GPortRegistry::FindHandler(const RWCString& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (const auto* list : {&channels_, &providers_}) {
    for (const GEntry& entry : *list) {
      if (entry.name == name) return entry.handler;
    }
  }
  return nullptr;
}

int32_t GPortRegistry::GetPortKind(const RWWString& portName) {
  RWCString narrow;
  WideToNarrow(portName, narrow);
  const std::string_view name(narrow.data(), narrow.length());
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') return kPortNetwork;
  if (IsNumberedDevice(name, "lpt")) return kPortParallel;
  if (IsNumberedDevice(name, "com")) return kPortSerial;
  if (name.size() == 5 && StartsWithIgnoringCase(name, "file:")) return kPortFile;
  return kPortOther;
}

GPortRegistry& GetPortRegistry() {
  // Built on the first call; C++ guarantees one initialization even when threads race to it.
  static GPortRegistry registry;
  return registry;
}
