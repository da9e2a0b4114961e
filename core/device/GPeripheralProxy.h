// GPeripheralProxy: stands in a composite's configured list for an add-on
// library, a library in the driver's own directory (bare file name) that
// provides a peripheral of its own through two exported entry points.
//
// The entries follow the calling contract of GDynamicLibrary (a pointer to
// the arguments, widened to uintptr_t, and their count):
// - create, one per kind (table below): called with two zero arguments,
//   returns the address of a new peripheral (a GPeripheralBase*) or 0. The
//   object must support ProcessCommand and reference counting;
// - destroy: called with one argument, that object (or 0 when the object
//   was shared and its class gave no copy), which the entry destroys.
//
//   kind  create              destroy
//   0     _C_GENERIC_ADDON    _D_GENERIC_ADDON
//   1     _C_PCLXL_ADDON      _D_PCLXL_ADDON
//   2     _C_PCL_ADDON        _D_PCL_ADDON
//   3     _C_PS_ADDON         _D_PS_ADDON
//   4     _C_PJL_ADDON        _D_PJL_ADDON
//   other no entries
//
// When the library loads: mode 1 at construction (the composite builds its
// proxies at document start), mode 0 for each command (created, used and
// destroyed again), any other mode never. Restoring never loads the library
// or calls into it: a restored proxy holds no add-on.
//
// Persisted form after the peripheral level: version word 1, the library (in
// the pointer form), the create and destroy entry names (wide strings), mode
// and kind (int32 each), then the add-on slot in the pointer form. The
// add-on is an object of a loaded library, not a setting: the slot is always
// written as nil; reading it accepts nil or a reference to an object read
// before (ignored), and a stored object there fails the stream.
#pragma once

#include <cstdint>
#include <memory>

#include "device/GPeripheralBase.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GDynamicLibrary.h"
#include "rw/RWWString.h"

class GPeripheralProxy : public GPeripheralBase {
  G_DECLARE_COLLECTABLE(GPeripheralProxy)

 public:
  static constexpr RWClassID kClassId = ClassId::GPeripheralProxy;

  // Kinds.
  static constexpr int32_t kKindGeneric = 0;
  static constexpr int32_t kKindPclXl = 1;
  static constexpr int32_t kKindPcl = 2;
  static constexpr int32_t kKindPostScript = 3;
  static constexpr int32_t kKindPjl = 4;
  // Modes (any other value: never load).
  static constexpr int32_t kLoadForEachCommand = 0;
  static constexpr int32_t kLoadAtConstruction = 1;

  // No library file, kind 6 (no entries), mode 2.
  GPeripheralProxy();
  // Peripheral defaults; the entry names of `kind`; with mode 1 the add-on
  // is created at once (CreateAddon).
  GPeripheralProxy(const RWWString& fileName, int32_t kind, int32_t mode);
  // The peripheral part, the add-on shared, names, kind and mode, and a copy
  // of the library object (which loads on its own first use).
  GPeripheralProxy(const GPeripheralProxy& other);
  // Destroys this proxy's add-on first, then copies as above.
  GPeripheralProxy& operator=(const GPeripheralProxy& other);
  // DestroyAddon.
  ~GPeripheralProxy() override;

  RWspace binaryStoreSize() const override;
  // DestroyAddon, then the stored fields; nothing is loaded.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPeripheralBase::restoreGuts;
  using GPeripheralBase::saveGuts;

  // True for 779, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // Same class, the peripheral parts equal, the libraries IsSame, equal
  // entry names, kind and mode, and the very same add-on object (or none in
  // both).
  int IsSame(const GObjectBase& other) const override;

  // With an add-on and its library loaded: the add-on's ProcessCommand.
  // Otherwise mode 0 creates an add-on, passes the command through it and
  // destroys it again; other modes return the command unchanged.
  GCommandBase* ProcessCommand(GCommandBase* command) override;
  // 0.
  int GetPageHandlingFlags() override;

  // The add-on held (no reference added); a new one when none is held: the
  // library is loaded and the create entry called. Null (and the library
  // left unloaded) when loading fails or the entry is missing or returns 0.
  GPeripheralBase* CreateAddon();
  // Nothing without an add-on. Otherwise the proxy lets go of it (when
  // others still hold it, a copy is handed on instead), calls the destroy
  // entry with it and unloads the library.
  void DestroyAddon();
  // 1 when an add-on is held.
  int HasAddon() const { return addon_.IsEmpty() ? 0 : 1; }
  // Sets the entry names from the kind (empty for a kind outside 0 to 4).
  void SelectEntryNames();

  GPeripheralBase* GetAddon() const;
  const GDynamicLibrary& GetLibrary() const { return *library_; }
  const RWWString& GetCreateEntryName() const { return createEntry_; }
  const RWWString& GetDestroyEntryName() const { return destroyEntry_; }
  int32_t GetKind() const { return kind_; }
  int32_t GetMode() const { return mode_; }

 private:
  GCountedPtr addon_;
  RWWString createEntry_;
  RWWString destroyEntry_;
  int32_t kind_ = GPeripheralBase::kDefaultAddOnKind;
  int32_t mode_ = GPeripheralBase::kNoAddOns;
  // Never null.
  std::unique_ptr<GDynamicLibrary> library_;
};
