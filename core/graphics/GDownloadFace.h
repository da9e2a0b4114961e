// GDownloadFace: asks the printer-language back end to download a font face
// under a download ID.
//
// The command owns its face (a font handle): copies get a deep copy of it,
// and SetFace, ReplaceFace and the destructor delete the face they let go.
// Before the command is kept (Retain) or stored, every glyph of the face is
// prepared for download, so a spooled face carries all its glyphs.
//
// The face type, face name and spare value are set by the graphics driver
// for the back end reading the command; they are neither copied nor
// persisted nor compared.
//
// Persisted form after the command part (GCommandBase): version word 1, the
// face in the pointer form (nil when there is none), the int32 download ID.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/GCommandBase.h"

class GFontBase;

class GDownloadFace : public GCommandBase {
  G_DECLARE_COLLECTABLE(GDownloadFace)

 public:
  static constexpr RWClassID kClassId = ClassId::GDownloadFace;
  // The face name holds at most this many characters and a terminator.
  static constexpr size_t kMaxFaceNameLength = 128;

  // No face, download ID 0.
  GDownloadFace();
  // Takes `face` over (null: none).
  GDownloadFace(GFontBase* face, int32_t downloadId, const int32_t& id = 0);
  // A new command (ID 0) sharing the source's attached object, with a deep
  // copy of its face (the font's own copy()) and its download ID.
  GDownloadFace(const GDownloadFace& other);
  GDownloadFace& operator=(const GDownloadFace& other) = delete;
  // Deletes the face.
  ~GDownloadFace() override;

  RWspace binaryStoreSize() const override;
  // Replaces face and download ID only when the level's version word is 1
  // and both read completely; an object that is not a font restores as no
  // face.
  void restoreGuts(RWvistream& stream) override;
  // Prepares the face's glyphs first (as Retain).
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the same download ID and faces that
  // are the same object or both present and IsSame. The root ID and the
  // attached object are not compared.
  int IsSame(const GObjectBase& other) const override;

  // Prepares every glyph of the face for download under the download ID
  // (glyph-preparation mode 1 for a bitmap font, 2 otherwise); the font's
  // answer is not used. Without a face: nothing.
  void Retain() override;
  // PlayDownloadFace.
  int16_t Play(GPeripheralBase* peripheral) override;

  // The face (kept by the command), or null.
  GFontBase* GetFace() const { return face_; }
  // Stores `face` (taken over), deleting the face it replaces (not when it is
  // the same). Returns 1.
  int32_t SetFace(GFontBase* face);
  // As SetFace; returns the new face.
  GFontBase* ReplaceFace(GFontBase* face);
  int32_t GetDownloadId() const { return downloadId_; }

  int16_t GetFaceType() const { return faceType_; }
  // Returns 1.
  int32_t SetFaceType(int16_t faceType);
  // Copies the face name and its terminator into `buffer`, which must hold
  // kMaxFaceNameLength + 1 characters.
  void GetFaceName(char16_t* buffer) const;
  // Keeps at most kMaxFaceNameLength characters of the terminated `text`
  // (null: empty).
  void SetFaceName(const char16_t* text);
  int32_t GetSpareValue() const { return spareValue_; }
  void SetSpareValue(int32_t value) { spareValue_ = value; }

  // Bytes per character of text in a face of `faceType`: 1 for types 1 and
  // 16, 2 for types 17 to 23, 0 for any other type.
  static int32_t GetBytesPerCharacter(int16_t faceType);
  // Whether `byte` begins a two-byte character in a face of `faceType`.
  static bool IsLeadByte(int16_t faceType, uint8_t byte);

 private:
  void PrepareGlyphs() const;

  GFontBase* face_ = nullptr;
  int32_t downloadId_ = 0;
  int16_t faceType_ = 0;
  char16_t faceName_[kMaxFaceNameLength + 1] = {};
  int32_t spareValue_ = 0;
};
