/*
 * Carries a font face and its download ID from recording to the peripheral that plays them. Retain
 * and saveGuts both go through PrepareGlyphs, so the glyphs are requested before the face is kept
 * or written. The command has one owning pointer to its face, and restoring or replacing it ends
 * in SetFace, which deletes the old one.
 */
#include "graphics/GDownloadFace.h"

#include "device/GPeripheralBase.h"
#include "graphics/GFontBase.h"

G_DEFINE_COLLECTABLE(GDownloadFace)

namespace {

// Glyph-preparation modes: bitmap glyphs for a bitmap font, the font's own
// outlines otherwise.
constexpr int32_t kBitmapGlyphs = 1;
constexpr int32_t kOutlineGlyphs = 2;

// Each command's destructor deletes its own face, so a copied command needs a separate handle;
// sharing the pointer would delete it twice.
GFontBase* CopyOf(const GFontBase* face) {
  return face != nullptr ? static_cast<GFontBase*>(face->copy()) : nullptr;
}

}  // namespace

GDownloadFace::GDownloadFace() = default;

GDownloadFace::GDownloadFace(GFontBase* face, int32_t downloadId, const int32_t& id)
    : GCommandBase(id), face_(face), downloadId_(downloadId) {}

GDownloadFace::GDownloadFace(const GDownloadFace& other)
    : GCommandBase(other), face_(CopyOf(other.face_)), downloadId_(other.downloadId_) {}

GDownloadFace::~GDownloadFace() { delete face_; }

RWspace GDownloadFace::binaryStoreSize() const {
  // The 8 is the version word and the download ID, 4 bytes each; this sum must match what saveGuts
  // writes.
  return GCommandBase::binaryStoreSize() + 8 + rwStoreSizeOf(face_);
}

void GDownloadFace::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  PrepareGlyphs();
  stream << kVersion << face_ << downloadId_;
}

void GDownloadFace::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Both values are read into locals, so a failed read leaves the current face and ID untouched
  // and only the partial result is deleted.
  GFontBase* face = nullptr;
  stream >> face;
  int32_t downloadId = 0;
  stream >> downloadId;
  if (stream.fail()) {
    delete face;
    return;
  }
  SetFace(face);
  downloadId_ = downloadId;
}

int GDownloadFace::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GDownloadFace::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto& command = static_cast<const GDownloadFace&>(other);
  if (downloadId_ != command.downloadId_) return 0;
  // Equal pointers also cover two commands without a face; past this line a single null means
  // different.
  if (face_ == command.face_) return 1;
  return face_ != nullptr && command.face_ != nullptr && face_->IsSame(*command.face_);
}

void GDownloadFace::PrepareGlyphs() const {
  if (face_ == nullptr) return;
  // Kind 3 gives mode 2, and so does kind 0, the answer of a handle without an implementation.
  const int32_t mode =
      face_->GetFontKind() == GFontBase::kBitmapFont ? kBitmapGlyphs : kOutlineGlyphs;
  face_->RealizeAllGlyphs(mode, downloadId_);
}

void GDownloadFace::Retain() { PrepareGlyphs(); }

int16_t GDownloadFace::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayDownloadFace(this) : 0;
}

int32_t GDownloadFace::SetFace(GFontBase* face) {
  // Setting the face already held must not delete it, since it stays in use.
  if (face != face_) {
    delete face_;
    face_ = face;
  }
  return 1;
}

GFontBase* GDownloadFace::ReplaceFace(GFontBase* face) {
  SetFace(face);
  return face_;
}

int32_t GDownloadFace::SetFaceType(int16_t faceType) {
  faceType_ = faceType;
  return 1;
}

void GDownloadFace::GetFaceName(char16_t* buffer) const {
  if (buffer == nullptr) return;
  size_t i = 0;
  // The index stops at 128 at the latest, which leaves the last of the 129 places for the
  // terminator.
  for (; i < kMaxFaceNameLength && faceName_[i] != u'\0'; ++i) buffer[i] = faceName_[i];
  buffer[i] = u'\0';
}

void GDownloadFace::SetFaceName(const char16_t* text) {
  size_t i = 0;
  if (text != nullptr) {
    for (; i < kMaxFaceNameLength && text[i] != u'\0'; ++i) faceName_[i] = text[i];
  }
  faceName_[i] = u'\0';
}

int32_t GDownloadFace::GetBytesPerCharacter(int16_t faceType) {
  if (faceType == 1 || faceType == 16) return 1;
  if (faceType >= 17 && faceType <= 23) return 2;
  return 0;
}

// GetBytesPerCharacter answers 2 for types 17 to 23, but single bytes still occur in such text:
// for type 17, byte 130 is a lead byte, while 65 and 160 are not.
bool GDownloadFace::IsLeadByte(int16_t faceType, uint8_t byte) {
  switch (faceType) {
    case 17:
      return (byte >= 129 && byte <= 159) || (byte >= 224 && byte <= 252);
    case 18:
    case 20:
      return byte >= 161 && byte <= 254;
    case 19:
    case 21:
    case 23:
      return byte >= 129 && byte <= 254;
    case 22:
      return byte >= 132 && byte <= 249;
    default:
      return false;
  }
}
