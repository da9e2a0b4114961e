/*
 * Lets a peripheral that lives in a loadable library take part in a composite. CreateAddon loads
 * the library and calls its create entry; ProcessCommand passes commands to the object it got;
 * DestroyAddon hands that object to the destroy entry and unloads the library. The mode decides
 * whether this happens once, for each command or not at all. The object, its entry names and its
 * library belong together, so copying and restoring let go of a held add-on before they replace
 * the names or the library.
 */
#include "device/GPeripheralProxy.h"

#include <memory>

#include "foundation/GStringConversion.h"
#include "graphics/GCommandBase.h"

G_DEFINE_COLLECTABLE(GPeripheralProxy)

namespace {

// The two names of a row go together: the destroy entry receives what the create entry of the same
// library made.
struct EntryNames {
  const char16_t* create;
  const char16_t* destroy;
};

// By kind, 0 to 4.
constexpr EntryNames kEntryNames[] = {
    {u"_C_GENERIC_ADDON", u"_D_GENERIC_ADDON"}, {u"_C_PCLXL_ADDON", u"_D_PCLXL_ADDON"},
    {u"_C_PCL_ADDON", u"_D_PCL_ADDON"},         {u"_C_PS_ADDON", u"_D_PS_ADDON"},
    {u"_C_PJL_ADDON", u"_D_PJL_ADDON"},
};

// The table has five rows, so this is 5 and SelectEntryNames accepts kinds 0 to 4; a new row
// widens that range by itself.
constexpr int32_t kEntryKinds = static_cast<int32_t>(sizeof kEntryNames / sizeof kEntryNames[0]);

RWCString Narrow(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow;
}

}  // namespace

GPeripheralProxy::GPeripheralProxy() : library_(std::make_unique<GDynamicLibrary>()) {}

GPeripheralProxy::GPeripheralProxy(const RWWString& fileName, int32_t kind, int32_t mode)
    : kind_(kind), mode_(mode), library_(std::make_unique<GDynamicLibrary>(fileName)) {
  // The names must be set before CreateAddon, which looks up createEntry_. If creation fails in
  // mode 1, no later command tries again.
  SelectEntryNames();
  if (mode_ == kLoadAtConstruction) CreateAddon();
}

GPeripheralProxy::GPeripheralProxy(const GPeripheralProxy& other)
    : GPeripheralBase(other),
      addon_(other.addon_),
      createEntry_(other.createEntry_),
      destroyEntry_(other.destroyEntry_),
      kind_(other.kind_),
      mode_(other.mode_),
      library_(std::make_unique<GDynamicLibrary>(*other.library_)) {}

// DestroyAddon needs the old destroy name and the old library, so it runs before either is
// overwritten. It is skipped when both proxies hold the same add-on.
GPeripheralProxy& GPeripheralProxy::operator=(const GPeripheralProxy& other) {
  if (this == &other) return *this;
  // The add-on about to be replaced belongs to this proxy's library load.
  if (addon_ != other.addon_) DestroyAddon();
  GPeripheralBase::operator=(other);
  addon_ = other.addon_;
  createEntry_ = other.createEntry_;
  destroyEntry_ = other.destroyEntry_;
  kind_ = other.kind_;
  mode_ = other.mode_;
  *library_ = *other.library_;
  return *this;
}

GPeripheralProxy::~GPeripheralProxy() { DestroyAddon(); }

// Must match what saveGuts writes. Names count two bytes per character: for kind 1 both have 14
// characters, which adds 28 + 28 = 56 bytes.
RWspace GPeripheralProxy::binaryStoreSize() const {
  // Version word, the two names' length words, mode and kind: 20 bytes.
  return GPeripheralBase::binaryStoreSize() + rwStoreSizeOf(library_.get()) +
         2 * createEntry_.length() + 2 * destroyEntry_.length() + rwStoreSizeOf(nullptr) + 20;
}

void GPeripheralProxy::saveGuts(RWvostream& stream) const {
  GPeripheralBase::saveGuts(stream);
  const GObjectBase* noAddon = nullptr;
  stream << kVersion << library_.get() << createEntry_ << destroyEntry_ << mode_ << kind_
         << noAddon;
}

void GPeripheralProxy::restoreGuts(RWvistream& stream) {
  GPeripheralBase::restoreGuts(stream);
  // Done before the version check, so a restore that fails later also leaves the proxy without an
  // add-on.
  DestroyAddon();
  if (!GReadVersion(stream, kVersion)) return;
  // The library read back is kept as it is: a later link in the stream may
  // still name it.
  GDynamicLibrary* restored = nullptr;
  GRestoreOwned(stream, restored);
  // Owns the restored library through the early returns below. The other fields are read into
  // locals too, so a failed stream leaves the proxy's own fields as they were.
  std::unique_ptr<GDynamicLibrary> library(restored);
  RWWString createEntry;
  RWWString destroyEntry;
  int32_t mode = 0;
  int32_t kind = 0;
  stream >> createEntry >> destroyEntry >> mode >> kind;
  if (stream.fail()) return;
  // An add-on is made only by its library's create entry: the slot is read
  // as a plain link (nil or a reference, never a new object) and dropped.
  GRestoreLink(stream);
  if (stream.fail()) return;
  // A nil library in the stream becomes an empty library object, which keeps library_ non-null.
  library_ = library != nullptr ? std::move(library) : std::make_unique<GDynamicLibrary>();
  createEntry_ = createEntry;
  destroyEntry_ = destroyEntry;
  mode_ = mode;
  kind_ = kind;
}

int GPeripheralProxy::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPeripheralBase::IsKindOf(classId);
}

int GPeripheralProxy::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto* proxy = dynamic_cast<const GPeripheralProxy*>(&other);
  if (proxy == nullptr || !GPeripheralBase::IsSame(other)) return 0;
  return library_->IsSame(*proxy->library_) && createEntry_ == proxy->createEntry_ &&
         destroyEntry_ == proxy->destroyEntry_ && kind_ == proxy->kind_ && mode_ == proxy->mode_ &&
         addon_ == proxy->addon_;
}

GCommandBase* GPeripheralProxy::ProcessCommand(GCommandBase* command) {
  GPeripheralBase* addon = GetAddon();
  if (addon != nullptr && library_->IsLoaded()) return addon->ProcessCommand(command);
  if (mode_ != kLoadForEachCommand) return command;
  addon = CreateAddon();
  // If creation failed, the command goes on unchanged and DestroyAddon finds nothing to do.
  if (addon != nullptr && library_->IsLoaded()) command = addon->ProcessCommand(command);
  DestroyAddon();
  return command;
}

// Adds no flag to the OR that the composite builds over its children.
int GPeripheralProxy::GetPageHandlingFlags() { return 0; }

GPeripheralBase* GPeripheralProxy::CreateAddon() {
  if (GPeripheralBase* held = GetAddon()) return held;
  if (!library_->Load()) return nullptr;
  const RWCString entry = Narrow(createEntry_);
  const uintptr_t created = library_->CallProc(entry.data(), uintptr_t{0}, uintptr_t{0});
  if (created == 0) {
    // Balances the Load above, as no add-on is kept that would later cause the unload.
    library_->Unload();
    return nullptr;
  }
  auto* addon = reinterpret_cast<GPeripheralBase*>(created);
  addon_ = addon;
  return addon;
}

void GPeripheralProxy::DestroyAddon() {
  if (addon_.IsEmpty()) return;
  // The proxy's reference goes first, then the entry destroys the object, and only then is the
  // library unloaded, because the object's code lives in it.
  GObjectBase* handed = addon_.Release();
  GPeripheralBase* addon = dynamic_cast<GPeripheralBase*>(handed);
  const RWCString entry = Narrow(destroyEntry_);
  library_->CallProc(entry.data(), addon);
  library_->Unload();
}

void GPeripheralProxy::SelectEntryNames() {
  // The range check guards the table index: kind 6, for example, gets two empty names.
  if (kind_ < 0 || kind_ >= kEntryKinds) {
    createEntry_ = RWWString();
    destroyEntry_ = RWWString();
    return;
  }
  createEntry_ = RWWString(kEntryNames[kind_].create);
  destroyEntry_ = RWWString(kEntryNames[kind_].destroy);
}

// The static cast holds because addon_ is filled only by CreateAddon or from another proxy.
GPeripheralBase* GPeripheralProxy::GetAddon() const {
  return static_cast<GPeripheralBase*>(addon_.Get());
}
