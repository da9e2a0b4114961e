// Process-wide state of the on-disk stores, shared by the composite and its
// implementation: the lock, the attachment list and the store bookkeeping.
// Private to core/foundation.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/GCountedPtr.h"
#include "rw/RWCString.h"

class MPersistentCompositeOnDiskImp;

struct GOnDiskAttachment {
  RWCString name;
  GCountedPtr imp;
};

struct GOnDiskStoreState {
  // Recursive: a store's operations reach other stores (proxy records) and
  // restoring a proxy opens a store, all on the same thread.
  std::recursive_mutex lock;
  // One node per open composite, in attachment order.
  std::list<GOnDiskAttachment> attachments;
  // Implementations with an open file. A composite that finds no node for a
  // name shares one of these rather than opening the same file twice.
  std::vector<MPersistentCompositeOnDiskImp*> live;
  // Files being opened (an index being read may name another store; a store
  // naming itself, or a chain deeper than kMaxNestedOpens, fails to open).
  std::vector<std::string> opening;
  // Stores being searched on the current path (a proxy's search reaches the
  // store it names).
  std::vector<const MPersistentCompositeOnDiskImp*> searching;
  // Class ID of the last object stored by any store (all ones at first).
  RWClassID lastStoredClassId = 0xFFFF;
  // Depth of composite flattening in progress.
  int32_t flatteningDepth = 0;
};

constexpr size_t kMaxNestedOpens = 16;

// Created on first use (and at module load); never destroyed, so that
// composites destroyed late at exit still find their lock. At module unload
// the remaining attachments are released, which saves their indexes.
GOnDiskStoreState& OnDiskStoreState();

using GOnDiskLock = std::lock_guard<std::recursive_mutex>;
