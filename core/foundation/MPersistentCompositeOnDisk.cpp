#include "foundation/MPersistentCompositeOnDisk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/GStringConversion.h"
#include "foundation/MPersistentCompositeOnDiskPriv.h"
#include "rw/RWFile.h"

G_DEFINE_COLLECTABLE(MPersistentCompositeOnDisk)

namespace {
// Made on first use and kept on the heap, so that stores released late at
// unload still find it; the unload below frees it once nothing uses it.
GOnDiskStoreState* gOnDiskState = nullptr;
}  // namespace

GOnDiskStoreState& OnDiskStoreState() {
  if (gOnDiskState == nullptr) gOnDiskState = new GOnDiskStoreState;
  return *gOnDiskState;
}

namespace {

// Sets the state up at module load and releases the attachments still open
// at unload: an implementation whose last reference goes saves its index.
class OnDiskStoreUnload {
 public:
  // Made as the module loads when there is memory for it; when there is
  // none it is made on first use instead, inside a run, whose lack of memory
  // then ends the job saying so (here it would end the process).
  OnDiskStoreUnload() noexcept {
    try {
      OnDiskStoreState();
    } catch (const std::bad_alloc&) {
    }
  }
  ~OnDiskStoreUnload() {
    // Never made: no store was opened.
    if (gOnDiskState == nullptr) return;
    GOnDiskStoreState& state = *gOnDiskState;
    std::list<GOnDiskAttachment> remaining;
    {
      const GOnDiskLock guard(state.lock);
      remaining.swap(state.attachments);
    }
    remaining.clear();
    // A library that is loaded and unloaded again must not leave the state
    // behind each time; it goes when no store is open any more.
    bool unused = false;
    {
      const GOnDiskLock guard(state.lock);
      unused = state.attachments.empty() && state.live.empty() && state.opening.empty();
    }
    if (unused) {
      delete gOnDiskState;
      gOnDiskState = nullptr;
    }
  }
};

const OnDiskStoreUnload gOnDiskStoreUnload;

bool SameName(const RWCString& a, const RWCString& b) {
  return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

std::list<GOnDiskAttachment>::iterator FindNode(std::list<GOnDiskAttachment>& nodes,
                                                const RWCString& name) {
  return std::find_if(nodes.begin(), nodes.end(),
                      [&](const GOnDiskAttachment& node) { return SameName(node.name, name); });
}

// A node right after the first one of the same name, or at the end.
void InsertNode(std::list<GOnDiskAttachment>& nodes, const RWCString& name,
                const GCountedPtr& imp) {
  auto found = FindNode(nodes, name);
  if (found != nodes.end()) ++found;
  nodes.insert(found, GOnDiskAttachment{name, imp});
}

// The last part of a path (after its last separator of either kind).
RWCString BareName(const RWCString& path) {
  const size_t slash = path.str().find_last_of("/\\");
  return slash == std::string::npos ? path : RWCString(path.str().substr(slash + 1).c_str());
}

// A name a stream may give: a file name alone, not "." or "..", with no
// separator, no "..", no control byte.
bool IsBareFileName(const RWCString& name) {
  const std::string& text = name.str();
  if (text.empty() || text == "." || text.find("..") != std::string::npos) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
  });
}

thread_local const GOnDiskFolderScope* tFolderScope = nullptr;

MPersistentCompositeOnDiskImp* FindLive(GOnDiskStoreState& state, const RWCString& name) {
  for (MPersistentCompositeOnDiskImp* imp : state.live) {
    if (imp->References() != 0 && SameName(imp->GetFileName(), name)) return imp;
  }
  return nullptr;
}

}  // namespace

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk() = default;

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const int32_t& mode) : mode_(mode) {}

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const RWWString& fileName,
                                                       const int32_t& mode, const int32_t& id)
    : GObjectBase(id), mode_(mode) {
  WideToNarrow(fileName, fileName_);
  storedName_ = BareName(fileName_);
  Attach(fileName_);
}

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const MPersistentCompositeOnDisk& other)
    : GObjectBase(other),
      fileName_(other.fileName_),
      storedName_(other.storedName_),
      restored_(other.restored_),
      storedState_(other.storedState_),
      mode_(other.mode_) {
  imp_ = other.imp_;
  Attach(fileName_);
}

MPersistentCompositeOnDisk& MPersistentCompositeOnDisk::operator=(
    const MPersistentCompositeOnDisk& other) {
  if (this == &other || (!imp_.IsEmpty() && imp_ == other.imp_)) return *this;
  GOnDiskStoreState& state = OnDiskStoreState();
  const GOnDiskLock guard(state.lock);
  Detach();
  GObjectBase::operator=(other);
  mode_ = other.mode_;
  fileName_ = other.fileName_;
  storedName_ = other.storedName_;
  restored_ = other.restored_;
  storedState_ = other.storedState_;
  imp_ = other.imp_;
  openedStore_ = other.openedStore_;
  lastError_ = other.lastError_;
  if (other.state_ == kStateOpen && !imp_.IsEmpty()) {
    state_ = kStateOpen;
    attachedName_ = other.attachedName_;
    InsertNode(state.attachments, attachedName_, imp_);
  }
  return *this;
}

MPersistentCompositeOnDisk::~MPersistentCompositeOnDisk() {
  Detach();
  // Only a file this composite opened as a store is deleted, so a damaged
  // description cannot remove some other file.
  if (mode_ == kModeTemporary && openedStore_) RWFile::Remove(fileName_.data());
}

void MPersistentCompositeOnDisk::Open(const RWCString& name) { Attach(name); }

void MPersistentCompositeOnDisk::Close() { Detach(); }

void MPersistentCompositeOnDisk::Attach(const RWCString& name) const {
  GOnDiskStoreState& state = OnDiskStoreState();
  const GOnDiskLock guard(state.lock);
  if (state_ == kStateOpen) return;
  state_ = kStateOpen;
  const auto found = FindNode(state.attachments, name);
  if (found != state.attachments.end()) {
    imp_ = found->imp;
    state.attachments.insert(std::next(found), GOnDiskAttachment{name, imp_});
  } else {
    // An implementation still alive without a node (an iterator holds it)
    // is shared rather than opening the same file twice.
    MPersistentCompositeOnDiskImp* live = FindLive(state, name);
    if (live == nullptr) {
      imp_ = nullptr;
      live = new MPersistentCompositeOnDiskImp(name, GetId(), !restored_);
    }
    imp_ = live;
    state.attachments.push_back(GOnDiskAttachment{name, imp_});
  }
  attachedName_ = name;
  if (static_cast<MPersistentCompositeOnDiskImp*>(imp_.Get())->IsFileOpen()) openedStore_ = true;
}

void MPersistentCompositeOnDisk::Detach() const {
  GOnDiskStoreState& state = OnDiskStoreState();
  const GOnDiskLock guard(state.lock);
  if (state_ == kStateClosed) return;
  state_ = kStateClosed;
  if (!imp_.IsEmpty())
    lastError_ = static_cast<MPersistentCompositeOnDiskImp*>(imp_.Get())->GetError();
  const auto found = FindNode(state.attachments, attachedName_);
  if (found != state.attachments.end()) state.attachments.erase(found);
  // Other open users of the file keep it open through their nodes; when this
  // was the last one, the implementation goes and the file is saved.
  imp_ = nullptr;
}

MPersistentCompositeOnDiskImp* MPersistentCompositeOnDisk::GetImp() const {
  GOnDiskStoreState& state = OnDiskStoreState();
  const GOnDiskLock guard(state.lock);
  if (state_ != kStateOpen) Attach(fileName_);
  return static_cast<MPersistentCompositeOnDiskImp*>(imp_.Get());
}

RWCString MPersistentCompositeOnDisk::GetFileName() const { return GetImp()->GetFileName(); }

int32_t MPersistentCompositeOnDisk::GetError() const {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  if (state_ != kStateOpen || imp_.IsEmpty()) return lastError_;
  lastError_ = static_cast<MPersistentCompositeOnDiskImp*>(imp_.Get())->GetError();
  return lastError_;
}

RWspace MPersistentCompositeOnDisk::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 16 + static_cast<RWspace>(storedName_.length());
}

void MPersistentCompositeOnDisk::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  // A restored composite not yet used writes back the state it read.
  const int32_t state = restored_ && imp_.IsEmpty() ? storedState_ : state_;
  stream << kVersion << state << storedName_ << mode_;
}

void MPersistentCompositeOnDisk::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t storedState = 0;
  RWCString name;
  int32_t mode = 0;
  stream >> storedState >> name >> mode;
  if (stream.fail()) return;
  Detach();
  restored_ = true;
  storedState_ = storedState;
  openedStore_ = false;
  storedName_ = name;
  mode_ = mode;
  fileName_ = RWCString();
  const RWCString* folder = GOnDiskFolderScope::Current();
  if (folder != nullptr && !folder->isNull() && IsBareFileName(name)) {
    fileName_ = *folder;
    fileName_.str() += '/';
    fileName_.str() += name.str();
  }
}

int MPersistentCompositeOnDisk::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int MPersistentCompositeOnDisk::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (isA() != other.isA()) return 0;
  const auto& composite = static_cast<const MPersistentCompositeOnDisk&>(other);
  if (!SameName(storedName_, composite.storedName_) || mode_ != composite.mode_) return 0;
  // Two attached composites must share the implementation; a restored one
  // not yet used has none.
  return imp_.IsEmpty() || composite.imp_.IsEmpty() || imp_ == composite.imp_ ? 1 : 0;
}

void MPersistentCompositeOnDisk::AddCountedChild(GCountedPtr& child) {
  GetImp()->AddCountedChild(child);
}

void MPersistentCompositeOnDisk::InsertCountedChild(GCountedPtr& child) {
  GetImp()->InsertCountedChild(child);
}

GCountedPtr& MPersistentCompositeOnDisk::TakeSame(GCountedPtr& out, GObjectBase*& object) {
  return GetImp()->TakeSame(out, object);
}

GCountedPtr& MPersistentCompositeOnDisk::TakeById(GCountedPtr& out, const int32_t& id) {
  return GetImp()->TakeById(out, id);
}

GCountedPtr& MPersistentCompositeOnDisk::TakeByClassId(GCountedPtr& out, const RWClassID& classId) {
  return GetImp()->TakeByClassId(out, classId);
}

int MPersistentCompositeOnDisk::ReplaceStoredById(const int32_t& id, GCountedPtr& replacement) {
  return GetImp()->ReplaceStoredById(id, replacement);
}

int MPersistentCompositeOnDisk::ReplaceStoredByClassId(const RWClassID& classId,
                                                       GCountedPtr& replacement) {
  return GetImp()->ReplaceStoredByClassId(classId, replacement);
}

void MPersistentCompositeOnDisk::Clear() { GetImp()->Clear(); }

GCountedPtr& MPersistentCompositeOnDisk::FindCountedById(GCountedPtr& out, const int32_t& id) {
  return GetImp()->FindCountedById(out, id);
}

GCountedPtr& MPersistentCompositeOnDisk::FindCountedByClassId(GCountedPtr& out,
                                                              const RWClassID& classId) {
  return GetImp()->FindCountedByClassId(out, classId);
}

GCountedPtr& MPersistentCompositeOnDisk::FindCountedSame(GCountedPtr& out, GObjectBase*& object) {
  return GetImp()->FindCountedSame(out, object);
}

uint32_t MPersistentCompositeOnDisk::Entries() const { return GetImp()->Entries(); }

uint32_t MPersistentCompositeOnDisk::CountObjects() const { return GetImp()->CountObjects(); }

GIteratorBase* MPersistentCompositeOnDisk::CreateIterator() { return GetImp()->CreateIterator(); }

int MPersistentCompositeOnDisk::ReplaceStoredSame(GObjectBase*& object, GCountedPtr& replacement) {
  return GetImp()->ReplaceStoredSame(object, replacement);
}

void MPersistentCompositeOnDisk::ForEachChild(ChildFunction function, void* user) {
  GetImp()->ForEachChild(function, user);
}

GOnDiskFolderScope::GOnDiskFolderScope(const RWCString& folder)
    : folder_(folder), outer_(tFolderScope) {
  tFolderScope = this;
}

GOnDiskFolderScope::~GOnDiskFolderScope() { tFolderScope = outer_; }

const RWCString* GOnDiskFolderScope::Current() {
  return tFolderScope != nullptr ? &tFolderScope->folder_ : nullptr;
}
