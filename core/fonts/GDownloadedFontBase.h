// What a printer-language back end has put on the printer, font by font.
//
// - GDownloadedFontImpBase, the record: which font, under what name and
//   number, which characters have been sent, how much printer memory it
//   occupies. Shared: the font implementation and the back end's cache each
//   hold one GDownloadedFontBase on it, and the last reference deletes it.
// - GDownloadedFontBase, a counted reference to a record.
// - GDownloadedFontCacheBase, the back end's list of (font description,
//   font request, reference): finds a font already on the printer, evicts the
//   oldest download when printer memory runs short, and releases everything
//   at the end of the job.
// Each back end derives one class from each, adding its own fields and the
// lookup rule. Nothing here locks: records and caches belong to one back end
// and are used on its printing thread.
#pragma once

#include <cstdint>

#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "foundation/GSparseBitSet.h"
#include "rw/RWCString.h"

class GDeviceFontDescription;
class GFontBase;
class GPdlDevice;

class GDownloadedFontImpBase {
 public:
  // Kinds.
  static constexpr int32_t kKindNone = 0;
  static constexpr int32_t kKindDeviceFont = 1;  // printer-resident
  static constexpr int32_t kKindBitmap = 2;
  static constexpr int32_t kKindTrueType = 3;
  static constexpr int32_t kKindTrueTypeSecondForm = 4;  // the PostScript back end's
  // States.
  static constexpr int32_t kStateDetached = 0;
  static constexpr int32_t kStateLive = 1;
  static constexpr int16_t kNoFontNumber = -1;

  // `owner` (may be null) is asked to book and free printer memory and to
  // remove the font; it must outlive the record or Detach it first.
  explicit GDownloadedFontImpBase(GPdlDevice* owner);
  GDownloadedFontImpBase(const GDownloadedFontImpBase&) = delete;
  GDownloadedFontImpBase& operator=(const GDownloadedFontImpBase&) = delete;
  // Frees the name and the set of characters; does not Release.
  virtual ~GDownloadedFontImpBase();

  // State 0, and the owner is forgotten: the cache that called it is going
  // away with its back end, so nothing may call that back end any more.
  virtual void Detach();
  // The setters answer their argument.
  virtual int32_t SetKind(int32_t kind);
  // Reserved bytes += n, and the owner books n bytes of printer memory.
  virtual uint32_t AddReservedBytes(uint32_t bytes);
  // Not owned: the device font list keeps it.
  virtual const GDeviceFontDescription* SetDeviceFont(const GDeviceFontDescription* description);
  // Nothing when no bytes are reserved. Otherwise: a font not of kind 1 is
  // removed from the printer by the owner under the record's name, the owner
  // frees the reserved bytes, and reserved bytes, glyph count and the
  // downloaded characters are cleared. Name, number, kind and sequence stay,
  // so a later lookup still finds the record and sends its characters again.
  virtual void Release();
  virtual int16_t SetFontNumber(int16_t number);
  // Glyph count += n; answers n.
  virtual int16_t AddGlyphCount(int16_t count);
  virtual int32_t SetSequence(int32_t sequence);
  virtual int32_t SetDownloadId(int32_t id);
  virtual void MarkCharDownloaded(uint32_t code);
  virtual void UnmarkChar(uint32_t code);
  virtual int32_t GetKind() const;
  virtual uint32_t GetReservedBytes() const;
  virtual int32_t GetState() const;
  virtual const GDeviceFontDescription* GetDeviceFont() const;
  virtual int32_t GetSequence() const;
  virtual int16_t GetFontNumber() const;
  virtual int16_t GetGlyphCount() const;
  virtual int32_t GetDownloadId() const;
  virtual int32_t IsCharDownloaded(uint32_t code) const;
  // Calls `callback` with every downloaded code in ascending order; answers
  // the last call's result, 0 when nothing was downloaded.
  virtual int32_t ForEachDownloadedChar(GSparseBitSet::Callback callback, void* user) const;

  const RWCString& GetName() const { return name_; }
  void SetName(const RWCString& name) { name_ = name; }
  GPdlDevice* GetOwner() const { return owner_; }

 private:
  friend class GDownloadedFontBase;

  GPdlDevice* owner_;
  RWCString name_;
  const GDeviceFontDescription* deviceFont_ = nullptr;
  int32_t state_ = kStateLive;
  int16_t fontNumber_ = kNoFontNumber;
  int16_t glyphCount_ = 0;
  uint32_t reservedBytes_ = 0;
  int32_t sequence_ = 0;
  int32_t kind_ = kKindNone;
  int32_t downloadId_ = 0;
  GSparseBitSet downloadedChars_;
  int16_t useCount_ = 0;
};

// A counted reference to a record: construction adds one use, destruction
// takes it away and deletes the record with its last use. Every operation
// forwards to the record.
class GDownloadedFontBase {
 public:
  // Takes one use of `record` (not null).
  explicit GDownloadedFontBase(GDownloadedFontImpBase* record);
  GDownloadedFontBase(const GDownloadedFontBase&) = delete;
  GDownloadedFontBase& operator=(const GDownloadedFontBase&) = delete;
  virtual ~GDownloadedFontBase();

  virtual int32_t GetKind() const;
  virtual uint32_t GetReservedBytes() const;
  virtual const GDeviceFontDescription* GetDeviceFont() const;
  virtual int16_t GetFontNumber() const;
  virtual int16_t GetGlyphCount() const;
  virtual int32_t GetSequence() const;
  virtual int32_t GetDownloadId() const;
  virtual int32_t IsCharDownloaded(uint32_t code) const;
  virtual int32_t ForEachDownloadedChar(GSparseBitSet::Callback callback, void* user) const;
  virtual int32_t GetState() const;
  virtual void Detach();
  // A new reference of the back end's own class to the same record.
  virtual GDownloadedFontBase* Clone() const = 0;
  virtual int32_t SetKind(int32_t kind);
  virtual uint32_t AddReservedBytes(uint32_t bytes);
  virtual const GDeviceFontDescription* SetDeviceFont(const GDeviceFontDescription* description);
  virtual void Release();
  virtual int16_t SetFontNumber(int16_t number);
  virtual int16_t AddGlyphCount(int16_t count);
  virtual int32_t SetSequence(int32_t sequence);
  virtual int32_t SetDownloadId(int32_t id);
  virtual void MarkCharDownloaded(uint32_t code);
  virtual void UnmarkChar(uint32_t code);

  const RWCString& GetName() const { return record_->GetName(); }
  void SetName(const RWCString& name) { record_->SetName(name); }
  GDownloadedFontImpBase* GetRecord() const { return record_; }
  // Number of references to the record.
  int16_t GetUseCount() const { return record_->useCount_; }

 private:
  GDownloadedFontImpBase* record_;
};

class GDownloadedFontCacheBase {
 public:
  struct Node {
    Node* next = nullptr;
    GDownloadedFontBase* font = nullptr;  // owned
    FontDescription description;
    FontRequest request;
  };

  GDownloadedFontCacheBase() = default;
  GDownloadedFontCacheBase(const GDownloadedFontCacheBase&) = delete;
  GDownloadedFontCacheBase& operator=(const GDownloadedFontCacheBase&) = delete;
  // Detaches every record (state 0, owner forgotten), deletes the nodes'
  // references (a record still held by a font lives on) and the nodes.
  virtual ~GDownloadedFontCacheBase();

  // Sum of the records' reserved bytes.
  virtual uint32_t GetTotalReservedBytes() const;
  // The downloaded font that can serve `font`, or null.
  virtual GDownloadedFontBase* Lookup(const GFontBase& font) = 0;
  // Appends a node with copies of the two records; the node owns `font`
  // (null is ignored; deleted when no node can be made).
  virtual void Add(const FontDescription& description, const FontRequest& request,
                   GDownloadedFontBase* font);
  // Releases the record of kind 2 or 3 with reserved bytes and the lowest
  // sequence number (unsigned; the first in list order on ties) and answers
  // the bytes it had reserved; 0 when no record qualifies. The node stays.
  virtual uint32_t EvictOldest();
  // Releases every record, in list order.
  virtual void ReleaseAll();

  // The first node (the cache keeps it), or null; walk on with `next`.
  const Node* GetHead() const { return head_; }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};
