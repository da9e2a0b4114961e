// GWatermarkAdapter: everything the user interface knows about watermarks.
//
// The job names its watermark in the choice (379: 382 where it prints, 383
// the name) and keeps the definitions in the list 378, one composite 380 per
// watermark (384 name, 385 text, 386 face, 387 character set, 388 style,
// 390 size, 393/394 angle, 398-400 colour switches, 403 lightness). The
// adapter fills an empty list with four default watermarks, keeps a working
// copy of the watermark being shown or edited, stores it back into the list,
// and maps stored values to the string IDs the watermark controls show.
//
// Every adapter of one settings document shares one editing state (the
// working copy, the edit state and the list position), found through the
// UI values 0x4000006D/0x4000006E. Those hold the two halves of a small id
// from GLiveObjects, never an address: a snapshot or a revert can put back
// an id whose state is gone, and such an id finds nothing, so a new state
// is made. The last adapter to go deletes the state.
//
// Changes of the working copy are logged with the document under a path that
// names no composite of the job settings: the controls and rules see the IDs
// change, but undoing them never writes a working-copy value into a stored
// watermark of the same ID.
#pragma once

#include <cstdint>
#include <memory>

#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GSettingsAccess.h"

class GObjectBase;

// The shared editing state of one settings document.
struct GWatermarkEditState {
  // Entries the list may hold, counting a new one still being edited.
  int16_t maximum = 31;
  // The next entry NextEntryName reports, as a position in the list. A
  // position rather than an iterator: the list can be replaced (a revert, a
  // quick set) between two calls, and a position cannot dangle.
  uint32_t position = 0;
  std::unique_ptr<GObjectBase> workingCopy;
  int16_t editState = 0;
  int16_t references = 0;
  uint32_t id = 0;
};

class GWatermarkAdapter : public GSettingAdapterBase {
 public:
  // Entry settings besides those of device/GAttributeIds.h: the entry's own
  // ID, and a value created as 0 that nothing but the change check reads;
  // the configuration's range of text sizes.
  static constexpr int32_t kEntryId = 380;
  static constexpr int32_t kEntrySpareId = 389;
  static constexpr int32_t kSizeRangeId = 391;

  // Strings of the resource module.
  static constexpr uint16_t kUntitledString = 11029;
  static constexpr uint16_t kNoWatermarkString = 11060;
  static constexpr uint16_t kOtherColourString = 11067;
  static constexpr uint16_t kCopySuffixString = 11072;
  static constexpr uint16_t kListFullString = 11081;

  // Edit states: the no-watermark entry shown; a new watermark started; its
  // text edited; a stored watermark shown; a stored watermark changed.
  enum EditState : int16_t {
    kShowingNone = 0,
    kNew = 1,
    kNewEdited = 2,
    kShowing = 3,
    kChanged = 4
  };

  // Attaches to (or makes) the document's editing state.
  explicit GWatermarkAdapter(GSettingsDocument* document);
  // The last adapter of the document deletes the state and its UI values.
  ~GWatermarkAdapter() override;

  // --- The list ----------------------------------------------------------------
  // Adds the four default watermarks to an empty list (unlogged).
  void EnsureDefaults();
  // Entries plus a new one being edited (states 1 and 2) reach the maximum:
  // 1 and the indicator shows 11081; else 0 and the indicator is cleared.
  int32_t IsListFull();
  void ResetIterator();
  // 1 with the next entry's name, 0 at the end.
  int32_t NextEntryName(RWWString& name);
  // The first entry with that name (compared as narrow bytes), or null.
  GObjectBase* FindByName(const RWWString& name);
  int32_t GetEntryCount();

  // --- The job's choice ---------------------------------------------------------
  void GetSelectedName(RWWString& name);
  // The no-watermark text or the empty name: no watermark (382 = 2, 383
  // empty). Another name: 383 becomes it, and 382 prints on every page
  // unless it was the first page only.
  void SelectByName(const RWWString& name);

  // --- The working copy ---------------------------------------------------------
  // A copy of the selected entry (the empty-named one when the selection
  // names none); state 3 for a named one, else 0.
  void LoadSelected();
  // States 1, 2 and 4 with a named working copy: stores it at the end of the
  // list (in place of the selected entry in state 4) and selects it; state 3.
  void CommitWorkingCopy();
  // States 3 and 4: deletes the selected entry (none with the empty name);
  // then selects the empty name.
  void DeleteSelected();
  // The working copy's text, made unique among the names of the list.
  void MakeUniqueName(RWWString& name);
  void SetName();
  void SetText(const RWWString& text);
  void GetName(RWWString& out);
  void GetText(RWWString& out);
  void GetFaceName(RWWString& out);
  void SetFaceName(const RWWString& face);
  void SetCharset(int16_t charset);
  // 1 when absent.
  int16_t GetCharset();
  void SetStyleChoice(int16_t stringId);
  void SetShadeChoice(int16_t stringId);
  void SetColourChoice(int16_t stringId);
  int16_t GetStyleChoice();
  int16_t GetShadeChoice();
  int16_t GetColourChoice();
  // 0 when the working copy has no size.
  int32_t SetSize(int16_t points);
  int16_t GetSize();
  int16_t GetMinimumSize();
  int16_t GetMaximumSize();
  void SetAngleMode(int16_t mode);
  void SetAngle(int16_t degrees);
  int16_t GetAngleMode();
  int16_t GetAngle();
  // The working copy itself (null when there is none); the state owns it.
  GObjectBase* GetWorkingCopy();

  int16_t GetEditState();
  // 0 to 4; other values are ignored.
  void SetEditState(int16_t state);

  // --- What changed in the current user action -----------------------------------
  int32_t IsSelectionChanged();
  int32_t IsNameChanged();
  int32_t IsListChanged();
  // The selection or any drawn attribute of the working copy.
  int32_t IsAnyChanged();

  int32_t IsColourPrinter();
  // The read-only rule's lock (0x40000049) is 0.
  int32_t IsEditable();
  // 0: the watermark dialog's controls are never locked by a rule.
  int16_t GetControlLockState();

  GWatermarkEditState* GetState() const { return state_; }

 private:
  void Attach();
  GObjectBase* GetList();
  // The setter's common end: state 3 becomes 4.
  void MarkChanged();
  // Logs and writes one value / text of the working copy; 1 when the
  // attribute exists (written or already equal), 2 when it changed.
  int32_t WriteValue(int32_t id, int16_t value);
  int32_t WriteText(int32_t id, const RWWString& text);
  int16_t ReadValue(int32_t id, int16_t absent);
  void ReadText(int32_t id, RWWString& out);
  // Logged by a setter of the working copy, or a job setting in the log.
  int32_t IsLogged(int32_t id);

  GWatermarkEditState* state_ = nullptr;
};

// The default watermark font for the resource module's code page: the
// character set and the face name (narrow bytes in that code page). `family`
// is the operating-system family (2 for the oldest 32-bit layer; the others
// share one column).
struct GWatermarkDefaultFont {
  int16_t charset;
  RWCString face;
};
GWatermarkDefaultFont WatermarkDefaultFont(uint16_t codePage, int32_t family);
// The code page of the resource module's first version translation; 0 when
// it has no version information.
uint16_t ResourceModuleCodePage();
