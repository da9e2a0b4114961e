// GPortRegistry: the process-wide switchboard of port handlers.
//
// Components register a GPortHandler under a name; the registry files it in
// the channel list when its capability mask has any of the low 16 bits set and
// in the provider list when it has any bit above 0xFFFF (both are possible;
// neither means it is accepted and listed nowhere). Both lists keep
// registration order. Names compare byte for byte, letter case included.
//
// Ownership: the registry never owns a handler. Whoever registers a handler
// unregisters it and then deletes it, and must not do so while another thread
// may be opening through the registry. The registry calls out to handlers only
// after it has let go of its own lock, so a handler may use the registry.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GJobChannel;
class GPortHandler;
class GPrinterDataBase;

class GPortRegistry {
 public:
  // Port kinds (GetPortKind).
  static constexpr int32_t kPortFile = 1;
  static constexpr int32_t kPortOther = 2;
  static constexpr int32_t kPortParallel = 3;
  static constexpr int32_t kPortSerial = 4;
  static constexpr int32_t kPortNetwork = 5;

  GPortRegistry();
  GPortRegistry(const GPortRegistry&) = delete;
  GPortRegistry& operator=(const GPortRegistry&) = delete;
  ~GPortRegistry();

  // 0 when filed; 1 (nothing changed) when the name is in either list already
  // or the handler is null.
  int32_t Register(GPortHandler* handler, const RWCString& name);
  // Removes the name from both lists (the handler is not deleted); 0.
  int32_t Unregister(const RWCString& name);
  // Asks every channel handler whose capability mask holds every bit of
  // `mask`, in order, for a channel on `portName`; the first channel (the
  // caller owns it), or null.
  GJobChannel* OpenChannel(void* context, const RWWString& portName, uint32_t mask);
  // The same over the provider list, asking only handlers whose Supports
  // answers true for `mask`; the first provider (the caller owns it), or null.
  GPrinterDataBase* OpenProvider(void* context, const void* extra, uint32_t mask);
  // Channel handlers that support `mask` when its low 16 bits are not all 0,
  // plus provider handlers that support it when it has bits above 0xFFFF.
  int32_t CountHandlers(uint32_t mask);
  // The handler of that name (channel list first), or null.
  GPortHandler* FindHandler(const RWCString& name);

  // kPortNetwork for a name starting with two backslashes; kPortParallel for
  // "lptN" or "lptN:" and kPortSerial for "comN" or "comN:" (N one decimal
  // digit, letters in any case); kPortFile for "file:" in any case;
  // kPortOther for anything else.
  static int32_t GetPortKind(const RWWString& portName);

 private:
  struct GEntry {
    RWCString name;
    GPortHandler* handler;
  };

  std::vector<GEntry> Snapshot(const std::vector<GEntry>& list);

  std::mutex mutex_;
  std::vector<GEntry> channels_;
  std::vector<GEntry> providers_;
};

// The process-wide registry; it lives as long as the library is loaded.
GPortRegistry& GetPortRegistry();
