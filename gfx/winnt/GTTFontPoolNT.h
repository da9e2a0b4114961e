// The graphics driver's TrueType font pool and the two searches on raw sfnt
// data that the pool's readers and the text path share.
//
// GTTFontPoolNT is the process-wide pool of the driver (CreateTTFontPoolNT
// installs it during DrvEnableDriver). It finds the reader for a face by its
// family name, italic flag and weight: the first key that matches all three
// wins, so two sizes of one face share a reader, while a bold and a regular
// face of one family get two. A face without a matching key gets a new
// GTTFontFileNT reader under the pool's next stamp and a key at the end of
// the list. Keys go with their readers (RemoveKey).
//
// The searches read only inside the bytes they are given: a table
// directory, a collection header or a name table that reaches beyond the
// file is treated as absent.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "device/GFontFileKey.h"
#include "device/GTTFontPoolBase.h"
#include "rw/RWWString.h"

class GTTFontFile;
class GTTFontFileImpBase;
struct FONTOBJ;

// What the pool tells faces apart by (the IFIMETRICS family name, bit 0 of
// fsSelection, usWinWeight).
struct GTTFaceIdentityNT {
  RWWString familyName;
  int32_t italic = 0;
  uint16_t weight = 0;
};

// The pool's key of one reader. The base key holds the reader's font ID (its
// stamp); the reader itself is kept here at full pointer width.
class GFontFileKeyNT : public GFontFileKey {
 public:
  GFontFileKeyNT(GTTFontFileImpBase* reader, const GTTFaceIdentityNT& identity);
  ~GFontFileKeyNT() override;

  // Same font ID, same name (length and units), same italic flag and weight.
  bool IsEqual(const GFontFileKeyNT& other) const;
  // True when the key serves that face.
  bool Matches(const GTTFaceIdentityNT& identity) const;

  GTTFontFileImpBase* GetReader() const { return reader_; }
  const GTTFaceIdentityNT& GetIdentity() const { return identity_; }

 private:
  GTTFontFileImpBase* reader_;
  GTTFaceIdentityNT identity_;
};

class GTTFontPoolNT : public GTTFontPoolBase {
 public:
  GTTFontPoolNT();
  // Deletes the keys; the readers belong to their handles and the base.
  ~GTTFontPoolNT() override;

  // A new handle (the caller owns it) on the reader that serves the face;
  // null when memory runs out. The key list is searched and changed under
  // the pool's lock; failing to take or give back that lock is fatal (errors
  // 301 and 302, reported from "ttflplnt").
  GTTFontFile* GetFontFile(const GTTFaceIdentityNT& identity);
  // The same for an engine font, by its metrics (IdentityOf); null when the
  // engine describes no such font.
  GTTFontFile* GetFontFile(FONTOBJ* font);
  // The family name, italic flag and weight of the engine's metrics of the
  // font; false without metrics or when the family name does not lie, with
  // its terminator, inside the metrics record.
  static bool IdentityOf(FONTOBJ* font, GTTFaceIdentityNT* identity);
  // Drops the reader's key, then the base's entry.
  void RemoveKey(GTTFontFileImpBase* reader) override;

  size_t GetKeyCount();

 private:
  class GPoolLock;

  std::vector<std::unique_ptr<GFontFileKeyNT>> keys_;
};

// Installs a GTTFontPoolNT as the pool unless one is installed; the
// installed pool, or null when it could not be made.
GTTFontPoolBase* CreateTTFontPoolNT();

// Tags are the four characters in file order, packed as GTTFontFileImpBase
// packs them (the first character in the lowest byte).
constexpr uint32_t SfntTag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

inline constexpr int64_t kSfntTableMissing = -1;

// The table `tag` of the face whose offset table starts at `faceOffset` in
// the `fileSize` bytes at `file`: its offset from the start of the file, and
// its length in `*length` (0 when missing). When the directory names the tag
// more than once the last record counts. A directory or a table that does
// not lie inside the file gives kSfntTableMissing.
int64_t FindTable(const uint8_t* file, uint32_t fileSize, uint32_t faceOffset, uint32_t tag,
                  uint32_t* length);

// The face of a font file that carries `faceName` (without a leading "@"):
// a file that is no collection gives offset 0 and 1. In a collection, the
// first face whose name table passes its checks and holds a full name
// (platform 3, encoding 1, name 4) of exactly these UTF-16 units gives its
// offset and 1; no such face gives offset 0 and 0.
int32_t FindCollectionFace(const uint8_t* file, uint32_t fileSize, std::u16string_view faceName,
                           uint32_t* faceOffset);
// The same with the face name of the font's engine metrics; in a collection
// 0 when the font has no metrics or its face name does not lie inside them.
int32_t FindCollectionFace(FONTOBJ* font, const uint8_t* file, uint32_t fileSize,
                           uint32_t* faceOffset);
