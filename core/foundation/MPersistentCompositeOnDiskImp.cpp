/*
 * Keeps objects in a record file and finds them again through an index held in memory. Storing
 * makes a record of an object, puts top-level records in the index, writes the bytes and enters
 * their offset in the B-tree under the record's key. Loading and taking go from key to offset to
 * object, then put a composite's children back. Searches hand this store to the index, which picks
 * the record. Opening takes the index out of the file and closing writes it back, so the two must
 * pair up. A process-wide recursive lock guards file work, and failed_ blocks storing and loading
 * until the next opening.
 */
#include "foundation/MPersistentCompositeOnDisk.h"

// The shared implementation of the on-disk composite: one open record file,
// its B-tree of record keys and the record index.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/MPersistentCompositeOnDiskPriv.h"
#include "rw/RWBTreeOnDisk.h"
#include "rw/RWFile.h"
#include "rw/RWFileManager.h"

G_DEFINE_COLLECTABLE(MPersistentCompositeOnDiskImp)

namespace {

// Lives in the same tree as the record keys, so no record may use this text as its key. Its 14
// characters fit the key length of 16.
constexpr const char* kIndexKey = "IndexOfRecords";

// B-tree parameters of a store file.
constexpr unsigned kTreeBuffers = 10;
constexpr unsigned kTreeKeyLength = 16;
constexpr RWBoolean kTreeIgnoreNull = 0;
constexpr unsigned kTreeHalfOrder = 10;
constexpr unsigned kTreeMinFill = 10;

// Classes stored as proxies: the on-disk composite and the on-disk command
// composite of the command model (which embeds one).
constexpr RWClassID kCommandCompositeOnDiskClassId = 606;

// Beyond this many top-level records a store refuses new objects, except
// those that close a page or a scan-line block the store already holds.
constexpr uint32_t kRecordLimit = 0x3FFFFFEF;
constexpr RWClassID kEndPageClassId = 710;
constexpr RWClassID kEndScanLineBlockClassId = 703;
constexpr RWClassID kStartScanLineBlockClassId = 702;
constexpr RWClassID kScanLineClassId = 661;

// A composite nested deeper than a restore would read is not stored.
constexpr int32_t kMaxFlatteningDepth = kRWMaxRestoreDepth;

// The tree is ordered by this comparison. Another ordering would make keys in existing files
// unreachable.
int CompareKeys(const char* a, const char* b, size_t length) { return std::strncmp(a, b, length); }

// Objects of these classes are neither flattened nor emptied: StoreObject gives them a proxy
// record, and PutBackChildren hands them back as counted children.
bool IsStoredAsProxy(RWClassID classId) {
  return classId == MPersistentCompositeOnDisk::kClassId ||
         classId == kCommandCompositeOnDiskClassId;
}

// An end of page passes at any time. An end of scan-line block passes only straight after a block
// start or a scan line, so a block that already has its start can still be closed.
bool ExemptFromLimit(RWClassID classId, RWClassID lastStored) {
  if (classId == kEndPageClassId) return true;
  return classId == kEndScanLineBlockClassId &&
         (lastStored == kStartScanLineBlockClassId || lastStored == kScanLineClassId);
}

// Marks a file name as being opened for as long as it lives.
class OpeningScope {
 public:
  OpeningScope(GOnDiskStoreState& state, const RWCString& name) : state_(state) {
    state_.opening.push_back(name.str());
  }
  // Removing the last name is right only because openings nest strictly: the scope lives inside
  // OpenFile, which holds the lock, so no other thread can push a name in between.
  ~OpeningScope() { state_.opening.pop_back(); }
  OpeningScope(const OpeningScope&) = delete;
  OpeningScope& operator=(const OpeningScope&) = delete;

 private:
  GOnDiskStoreState& state_;
};

// The folder of a store's file: what precedes its last separator ("." for a
// bare name).
RWCString FolderOf(const RWCString& path) {
  // "a/b.dat" gives "a", "b.dat" gives ".", and "/b.dat" gives "/", where one character is kept so
  // that the root does not become an empty name.
  const size_t slash = path.str().find_last_of('/');
  if (slash == std::string::npos) return RWCString(".");
  return RWCString(path.data(), slash == 0 ? 1 : slash);
}

// Marks a store as being searched for as long as it lives. A search that
// reaches a store already being searched on this path (a proxy naming its own
// store, or a cycle of stores), or goes deeper than kMaxNestedOpens stores,
// finds nothing there.
class SearchScope {
 public:
  // The test runs before the push, so a store does not find itself. A refused scope pushes
  // nothing, and its destructor must then pop nothing, or it would remove the entry of an outer
  // search.
  SearchScope(GOnDiskStoreState& state, const MPersistentCompositeOnDiskImp* store)
      : state_(state),
        refused_(state.searching.size() >= kMaxNestedOpens ||
                 std::find(state.searching.begin(), state.searching.end(), store) !=
                     state.searching.end()) {
    if (!refused_) state_.searching.push_back(store);
  }
  ~SearchScope() {
    if (!refused_) state_.searching.pop_back();
  }
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;
  bool Refused() const { return refused_; }

 private:
  GOnDiskStoreState& state_;
  bool refused_;
};

}  // namespace

MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp() = default;

// Opening errors are not thrown. A caller learns of them from GetError or IsFileOpen, and a store
// whose file did not open stays out of the live list.
MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp(const RWCString& fileName,
                                                             const int32_t& id, bool mayCreate)
    : GObjectBase(id), fileName_(fileName), mayCreate_(mayCreate) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  OpenFile();
  UpdateRegistration();
}

// A copy gets the base part only. It has no file and an empty index, since two objects writing
// through separate managers to one file would overwrite each other's space.
MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp(
    const MPersistentCompositeOnDiskImp& other)
    : GObjectBase(other) {}

// The store leaves the live list before its file closes, so no composite can pick up a store that
// is going away. Closing also saves the index.
MPersistentCompositeOnDiskImp::~MPersistentCompositeOnDiskImp() {
  GOnDiskStoreState& state = OnDiskStoreState();
  const GOnDiskLock guard(state.lock);
  state.live.erase(std::remove(state.live.begin(), state.live.end(), this), state.live.end());
  CloseFile();
}

// Brings the live list into line with IsFileOpen. It can be called repeatedly: a store is added
// once, and erased only if it was there.
void MPersistentCompositeOnDiskImp::UpdateRegistration() {
  GOnDiskStoreState& state = OnDiskStoreState();
  const auto found = std::find(state.live.begin(), state.live.end(), this);
  const bool registered = found != state.live.end();
  if (IsFileOpen() && !registered) state.live.push_back(this);
  if (!IsFileOpen() && registered) state.live.erase(found);
}

// Tells whether the file and tree exist, even after an error. FileOk is the stricter test, which
// reading and writing records must pass.
bool MPersistentCompositeOnDiskImp::IsFileOpen() const {
  return fileManager_ != nullptr && fileManager_->isValid() && tree_ != nullptr;
}

bool MPersistentCompositeOnDiskImp::FileOk() const {
  return failed_ == 0 && tree_ != nullptr && fileManager_ != nullptr && !fileManager_->Error();
}

// The file manager's own status comes first because it is the most exact. Without a manager the
// answer is failed_ itself, so a store that was never opened reports 0.
int32_t MPersistentCompositeOnDiskImp::GetError() const {
  if (fileManager_ == nullptr) return failed_;
  const int32_t status = fileManager_->status();
  if (status != RWFileManager::kStatusOk) return status;
  return fileManager_->Error() || failed_ != 0 ? RWFileManager::kStatusIoError : 0;
}

// Both pointers must be null on entry, because they are overwritten without being freed; Clear
// deletes them first for this reason.
int32_t MPersistentCompositeOnDiskImp::OpenFile() {
  GOnDiskStoreState& state = OnDiskStoreState();
  const GOnDiskLock guard(state.lock);
  failed_ = 0;
  // A store whose index names itself, or a chain of stores too deep, is not
  // opened again from inside its own opening.
  const bool alreadyOpening =
      std::find(state.opening.begin(), state.opening.end(), fileName_.str()) != state.opening.end();
  // An absent file is refused here when creation is not allowed, before the manager is built, as
  // building it could create the file.
  if (alreadyOpening || state.opening.size() >= kMaxNestedOpens || fileName_.isNull() ||
      (!mayCreate_ && !RWFile::Exists(fileName_.data()))) {
    failed_ = 1;
    return GetError();
  }
  const OpeningScope opening(state, fileName_);
  fileManager_ = new RWFileManager(fileName_.data());
  // The invalid manager is kept, so that GetError can still return its status.
  if (!fileManager_->isValid()) {
    failed_ = 1;
    return GetError();
  }
  if (!fileManager_->Error()) {
    tree_ = new RWBTreeOnDisk(*fileManager_, kTreeBuffers, RWBTreeOnDisk::autoCreate,
                              kTreeKeyLength, kTreeIgnoreNull, RWNIL, RWBTreeOnDisk::V6Style,
                              kTreeHalfOrder, kTreeMinFill);
    // Must be set before the first key is looked up; RestoreIndex does that a few lines further
    // on.
    tree_->setComparison(&CompareKeys);
  }
  if (!fileManager_->Error()) {
    // "rb+" is the mode for updating a file that already exists, so an index is expected in it. A
    // new file starts with no records; the explicit clearing matters when Clear reopens a store
    // whose index is still filled.
    if (std::strcmp(fileManager_->AccessMode(), "rb+") == 0) {
      RestoreIndex();
    } else {
      index_.ClearRecords();
    }
  }
  if (fileManager_->Error()) failed_ = 1;
  return GetError();
}

// Reads the index saved in an existing file and frees its space; the key goes
// with it, so a file being worked on never carries a stale index. A file
// without an index (it was not closed) cannot be used.
void MPersistentCompositeOnDiskImp::RestoreIndex() {
  RWstoredValue offset = RWNIL;
  // The offset comes from the file, so it must name an allocated block before anything is read
  // there.
  if (!tree_->removeKeyAndValue(kIndexKey, offset) || fileManager_->allocatedSize(offset) == 0 ||
      !fileManager_->SeekTo(static_cast<uint64_t>(offset))) {
    failed_ = 1;
    return;
  }
  RWCollectable* restored = nullptr;
  const GOnDiskFolderScope folder(FolderOf(fileName_));
  RWCollectable::tryRecursiveRestore(*fileManager_, restored, RWRestoreSlot::Owned);
  // Frees what was restored on every way out, also when it is not a record composite and the cast
  // below gives null.
  const std::unique_ptr<RWCollectable> owned(restored);
  auto* index = dynamic_cast<GRecordComposite*>(restored);
  if (index == nullptr || fileManager_->Error()) {
    failed_ = 1;
    return;
  }
  // Swapping takes over the records without copying them; the former contents of index_ go with
  // the restored object.
  index_.Records().swap(index->Records());
  // The block is freed only after it has been read. CloseFile allocates a new one, since the index
  // will probably have another size by then.
  fileManager_->deallocate(offset);
}

// The index is saved only while no error has occurred. After a failure the file is left without
// its index key, so the next opening refuses it instead of trusting damaged content. A second call
// finds null pointers and does nothing.
void MPersistentCompositeOnDiskImp::CloseFile() {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  if (fileManager_ != nullptr && tree_ != nullptr) {
    if (FileOk()) {
      const RWoffset offset = fileManager_->allocate(index_.recursiveStoreSize());
      if (offset != RWNIL && fileManager_->SeekTo(static_cast<uint64_t>(offset))) {
        index_.recursiveSaveOn(*fileManager_);
        // The key goes in last: it must not lead to an index that was only partly written.
        if (!fileManager_->Error()) tree_->insertKeyAndValue(kIndexKey, offset);
        fileManager_->Flush();
      }
    }
    if (fileManager_->Error()) failed_ = 1;
  }
  // The tree works through the file manager, so it has to be deleted first.
  delete tree_;
  tree_ = nullptr;
  delete fileManager_;
  fileManager_ = nullptr;
}

// Returns an empty record when the object is refused or a write has already failed. A nonzero
// `replacing` skips the record limit, because the old record has just been taken out.
GCountedRecord MPersistentCompositeOnDiskImp::StoreObject(GObjectBase& object, int replacing) {
  GOnDiskStoreState& state = OnDiskStoreState();
  const GOnDiskLock guard(state.lock);
  if (failed_ != 0) return GCountedRecord();
  const RWClassID classId = object.isA();
  if (!replacing && index_.RecordEntries() > kRecordLimit &&
      !ExemptFromLimit(classId, state.lastStoredClassId)) {
    return GCountedRecord();
  }
  // Children pass here too, so after a composite this holds the class of the descendant visited
  // last, not that of the composite. Stores share the value.
  state.lastStoredClassId = classId;

  GCountedRecord record;
  GObjectBase* written = &object;
  std::unique_ptr<GObjectBase> shell;
  if (IsStoredAsProxy(classId)) {
    // A store kept inside itself would hold itself alive through its index.
    const auto* store = dynamic_cast<const MPersistentCompositeOnDisk*>(&object);
    if (store != nullptr && store->GetFileName() == fileName_) return GCountedRecord();
    record = GCountedRecord(new GRecordProxy(object));
  } else if (object.IsComposite()) {
    // Each child becomes a record of its own; the composite is written as an
    // empty instance of its class with its id and serial number.
    if (state.flatteningDepth >= kMaxFlatteningDepth) return GCountedRecord();
    // While this is above zero, records belong to their parent's record and stay out of the index.
    // A composite with two leaves thus gives three tree keys but one index entry.
    ++state.flatteningDepth;
    auto* composite = new GRecordComposite(object);
    record = GCountedRecord(composite);
    const std::unique_ptr<GIteratorBase> children(object.CreateIterator());
    while (failed_ == 0 && children != nullptr && children->Advance()) {
      GObjectBase* child = children->Current();
      if (child == nullptr) continue;
      // Children are written before their parent, each under its own key.
      const GCountedRecord childRecord = StoreObject(*child, replacing);
      if (failed_ == 0) composite->AppendRecord(childRecord);
    }
    if (failed_ == 0) {
      // Writing the full object would store the children a second time, inside the parent's bytes.
      // The empty instance keeps just what is needed to identify the composite.
      shell.reset(dynamic_cast<GObjectBase*>(object.newSpecies()));
      if (shell != nullptr) {
        shell->SetId(object.GetId());
        shell->SetSerial(object.GetSerial());
        written = shell.get();
      }
    }
    // Reached on success and on failure alike. A missed decrement would keep all later objects out
    // of the index.
    --state.flatteningDepth;
    if (shell == nullptr) return GCountedRecord();
  } else {
    record = GCountedRecord(new GRecord(object));
  }
  if (failed_ != 0) return GCountedRecord();
  // Must follow the decrement above, so that the outermost composite counts as top level again.
  if (state.flatteningDepth == 0) index_.AppendRecord(record);
  WriteRecord(*record, *written);
  return record;
}

// Allocates exactly the computed size, writes there, and enters the key only when the bytes are
// complete. With offset 4096 and size 120 the position after writing must be 4216.
void MPersistentCompositeOnDiskImp::WriteRecord(GRecord& record, GObjectBase& object) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  if (!FileOk()) {
    failed_ = 1;
    return;
  }
  const RWspace size = object.recursiveStoreSize();
  const RWoffset offset = fileManager_->allocate(size);
  if (offset != RWNIL && fileManager_->SeekTo(static_cast<uint64_t>(offset))) {
    *fileManager_ << object;
    // A stored size that does not match the bytes written has spilled into
    // the next block: the file can no longer be trusted.
    if (!fileManager_->Error() &&
        fileManager_->CurOffset() != static_cast<uint64_t>(offset) + size) {
      failed_ = 1;
    }
    if (!fileManager_->Error() && failed_ == 0 &&
        !tree_->insertKeyAndValue(record.KeyText().data(), offset) && !fileManager_->Error()) {
      // Another record already has this key (an object stored twice, or a
      // copy with the same serial number): the space goes back.
      fileManager_->deallocate(offset);
    }
  }
  if (fileManager_->Error()) failed_ = 1;
}

// The caller owns the object returned. Null can mean a bad offset, a failed seek or a failed read,
// so callers look at the manager's error state afterwards.
GObjectBase* MPersistentCompositeOnDiskImp::ReadObjectAt(int64_t offset) {
  if (fileManager_->allocatedSize(offset) == 0) {
    fileManager_->markDamaged(RWFileManager::kStatusBadBlock);
    return nullptr;
  }
  if (!fileManager_->SeekTo(static_cast<uint64_t>(offset))) return nullptr;
  GObjectBase* object = nullptr;
  const GOnDiskFolderScope folder(FolderOf(fileName_));
  *fileManager_ >> object;
  return object;
}

void MPersistentCompositeOnDiskImp::PutBackChildren(GObjectBase& object, GRecordComposite& records,
                                                    bool take) {
  // Walks a copy: its counted records stay alive, and changes to the original list cannot disturb
  // the loop.
  const std::vector<GCountedRecord> children = records.Records();
  for (const GCountedRecord& child : children) {
    // Taking removes the child from the file as well, while loading leaves it there. Either call
    // rebuilds the child's own children first, so nested composites come back from the inside out.
    GCountedPtr restored = take ? TakeRecord(*child) : LoadRecord(*child);
    // A damaged file may hold a leaf where its index says a composite: the
    // children it cannot take go with `restored`.
    if (restored.IsEmpty() || !object.IsComposite()) continue;
    // A store may have other holders, so it is added as a counted pointer. Other children are
    // released from their pointer and pass to the composite.
    if (IsStoredAsProxy(child->GetRecordClassId())) {
      object.AddCountedChild(restored);
    } else {
      object.AddChild(restored.Release());
    }
  }
}

// Removes the key, reads the object, frees its block and then takes the children the same way. A
// key that is not in the tree gives an empty result and sets failed_ only if the file reported an
// error.
GCountedPtr MPersistentCompositeOnDiskImp::TakeRecord(GRecord& record) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  GCountedPtr result;
  if (!FileOk()) return result;
  RWstoredValue offset = RWNIL;
  if (!tree_->removeKeyAndValue(record.KeyText().data(), offset)) {
    if (fileManager_->Error()) failed_ = 1;
    return result;
  }
  GObjectBase* object = ReadObjectAt(offset);
  // The block is given back only after a complete read; freed earlier, it could be reused while
  // its content is still needed.
  if (object != nullptr && !fileManager_->Error()) fileManager_->deallocate(offset);
  result = object;
  GRecordComposite* children = record.ChildRecords();
  if (object != nullptr && children != nullptr) PutBackChildren(*object, *children, true);
  if (fileManager_->Error()) failed_ = 1;
  return result;
}

// Works like TakeRecord but leaves key and block in place. Two loads of one record give two
// separate objects, and changes to them do not reach the file.
GCountedPtr MPersistentCompositeOnDiskImp::LoadRecord(GRecord& record) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  GCountedPtr result;
  if (!FileOk()) return result;
  RWstoredValue offset = RWNIL;
  if (!tree_->findKeyAndValue(record.KeyText().data(), offset)) {
    if (fileManager_->Error()) failed_ = 1;
    return result;
  }
  GObjectBase* object = ReadObjectAt(offset);
  result = object;
  GRecordComposite* children = record.ChildRecords();
  if (object != nullptr && children != nullptr) PutBackChildren(*object, *children, false);
  if (fileManager_->Error()) failed_ = 1;
  return result;
}

// The key is looked up first, so a record that is no longer in the file is not replaced by a new
// one. The old object is dropped with the unused result of TakeRecord.
int MPersistentCompositeOnDiskImp::ReplaceRecord(GRecord& record, GCountedPtr& replacement) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  if (!FileOk() || replacement.IsEmpty()) return 0;
  RWstoredValue offset = RWNIL;
  if (!tree_->findKeyAndValue(record.KeyText().data(), offset)) {
    if (fileManager_->Error()) failed_ = 1;
    return 0;
  }
  TakeRecord(record);
  StoreObject(*replacement, 1);
  return 1;
}

// The 4 bytes are the version word written by saveGuts; the two must change together. Records and
// file name are not part of this form.
RWspace MPersistentCompositeOnDiskImp::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 4;
}

void MPersistentCompositeOnDiskImp::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion;
}

void MPersistentCompositeOnDiskImp::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int MPersistentCompositeOnDiskImp::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

// Compares record pointers, not stored content. Storing creates new records, so two stores filled
// separately with equal objects are not the same.
int MPersistentCompositeOnDiskImp::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (isA() != other.isA() || GetId() != other.GetId()) return 0;
  const auto& imp = static_cast<const MPersistentCompositeOnDiskImp&>(other);
  if (index_.RecordCount() != imp.index_.RecordCount()) return 0;
  const std::vector<GCountedRecord>& mine = index_.Records();
  const std::vector<GCountedRecord>& theirs = imp.index_.Records();
  if (mine.size() != theirs.size()) return 0;
  for (size_t i = 0; i < mine.size(); ++i) {
    if (mine[i].Get() != theirs[i].Get()) return 0;
  }
  return 1;
}

// The record is not returned, so a caller cannot see from this call whether the object was
// refused.
void MPersistentCompositeOnDiskImp::AddCountedChild(GCountedPtr& child) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  if (!child.IsEmpty()) StoreObject(*child, 0);
}

// The index has no insert position here: the object goes to the end, as with adding.
void MPersistentCompositeOnDiskImp::InsertCountedChild(GCountedPtr& child) {
  AddCountedChild(child);
}

// The lock comes before the search scope in this and the following searches, because the scope
// changes a list shared by all stores. A refused search empties `out`, so that an earlier value is
// not taken for a hit.
GCountedPtr& MPersistentCompositeOnDiskImp::TakeSame(GCountedPtr& out, GObjectBase*& object) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return out = GCountedPtr();
  return index_.TakeIfSerial(out, object, *this);
}

GCountedPtr& MPersistentCompositeOnDiskImp::TakeById(GCountedPtr& out, const int32_t& id) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return out = GCountedPtr();
  return index_.TakeIfId(out, id, *this);
}

GCountedPtr& MPersistentCompositeOnDiskImp::TakeByClassId(GCountedPtr& out,
                                                          const RWClassID& classId) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return out = GCountedPtr();
  return index_.TakeIfClassId(out, classId, *this);
}

int MPersistentCompositeOnDiskImp::ReplaceStoredById(const int32_t& id, GCountedPtr& replacement) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return 0;
  return index_.ReplaceIfId(id, replacement, *this);
}

int MPersistentCompositeOnDiskImp::ReplaceStoredByClassId(const RWClassID& classId,
                                                          GCountedPtr& replacement) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return 0;
  return index_.ReplaceIfClassId(classId, replacement, *this);
}

int MPersistentCompositeOnDiskImp::ReplaceStoredSame(GObjectBase*& object,
                                                     GCountedPtr& replacement) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return 0;
  return index_.ReplaceIfSerial(object, replacement, *this);
}

// Empties the store by erasing its file and opening it afresh. The tree goes before the manager it
// works on, and steps that touch the file are skipped once it is in error.
void MPersistentCompositeOnDiskImp::Clear() {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  if (fileManager_ != nullptr && tree_ != nullptr && !fileManager_->Error()) tree_->clear();
  delete tree_;
  tree_ = nullptr;
  if (fileManager_ != nullptr && !fileManager_->Error()) fileManager_->Erase();
  delete fileManager_;
  fileManager_ = nullptr;
  if (OpenFile() != 0) failed_ = 1;
  // Reopening may have failed, in which case the store has to leave the live list.
  UpdateRegistration();
}

// Loads take the lock as well: they move the file position that stores use.
GCountedPtr& MPersistentCompositeOnDiskImp::FindCountedById(GCountedPtr& out, const int32_t& id) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return out = GCountedPtr();
  return index_.LoadIfId(out, id, *this);
}

GCountedPtr& MPersistentCompositeOnDiskImp::FindCountedByClassId(GCountedPtr& out,
                                                                 const RWClassID& classId) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return out = GCountedPtr();
  return index_.LoadIfClassId(out, classId, *this);
}

GCountedPtr& MPersistentCompositeOnDiskImp::FindCountedSame(GCountedPtr& out,
                                                            GObjectBase*& object) {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  const SearchScope search(OnDiskStoreState(), this);
  if (search.Refused()) return out = GCountedPtr();
  return index_.LoadIfSerial(out, object, *this);
}

uint32_t MPersistentCompositeOnDiskImp::Entries() const {
  const GOnDiskLock guard(OnDiskStoreState().lock);
  return index_.RecordCount();
}

uint32_t MPersistentCompositeOnDiskImp::CountObjects() const { return Entries(); }

// The caller owns the iterator and must delete it.
GIteratorBase* MPersistentCompositeOnDiskImp::CreateIterator() {
  return new GOnDiskCompositeIterator(*this);
}

// Calls nothing back: the children are on disk, not in memory. Walk them with CreateIterator.
void MPersistentCompositeOnDiskImp::ForEachChild(ChildFunction, void*) {}
