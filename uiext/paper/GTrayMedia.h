// The paper loaded in each input tray, as the device sheet's paper-tray page
// edits it: the form-to-tray database (510) assigns a form (paper size) and a
// media type to a tray. GTrayMediaAdapter reads and writes the database,
// GTrayMediaControl offers a tray, its form and its media type in three
// drop-down lists, and GTrayMediaRule keeps the document's paper size,
// paper source and media types within what the trays hold while the
// database has assignments.
//
// Media types are named by codes that are also the string IDs of their
// texts: 11101 none, 11102 to 11111 and 11119 to 11123 the built-in types
// (11112, "Rough", is known but never offered), 11132 and up the printer's
// user-defined types (701) in the order it reports them.
#pragma once

#include <cstdint>
#include <vector>

#include "device/GDriverContextBase.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GFormToTrayDatabase;

// The "none" entry of the tray lists: the form 0 and this media code.
inline constexpr int16_t kNoTrayMedia = 11913;
inline constexpr int16_t kNoMediaType = 11101;
inline constexpr int16_t kFirstUserMediaType = 11132;

// The code of a stored media type name: the built-in names exactly (letter
// case counts, "" is kNoMediaType), a user-defined type by its place in the
// document's list 701; any other name kFirstUserMediaType.
int16_t MediaTypeCode(GSettingsDocument* document, const RWCString& name);
// The stored name of a built-in media type code ("" for kNoMediaType);
// null for any other code.
const char* BuiltInMediaTypeName(int16_t code);

class GTrayMediaAdapter : public GSettingAdapterBase {
 public:
  explicit GTrayMediaAdapter(GSettingsDocument* document);
  ~GTrayMediaAdapter() override;

  virtual bool EnumerateTrays(std::vector<int16_t>& ids, std::vector<RWWString>* names);

  // The tray's form and media code; the database's defaults (0, kNoTrayMedia)
  // for a tray without an assignment or without a database.
  void GetTrayAssignment(int16_t tray, int16_t& form, int16_t& media);
  // Both change a copy of the database that then replaces it, the old one
  // logged as a change; 0 without a database or when refused.
  int32_t SetTrayAssignment(int16_t tray, int16_t form, int16_t media);
  int32_t RemoveAllAssignments();
  // Every form of the printer, through the document.
  int32_t EnumerateTrayForms(GDriverContextBase::GFormCallback callback, void* context);
  int16_t DefaultForm();
  // The user-defined media type names (701) one by one.
  void RestartUserMediaTypes();
  bool NextUserMediaType(RWWString& name);

 private:
  GFormToTrayDatabase* FindDatabase();
  int32_t Replace(const GFormToTrayDatabase& old, const GFormToTrayDatabase& changed);

  std::vector<RWWString> userTypes_;
  size_t nextUserType_ = 0;
};

// Items: 0 the tray list, 1 the form list, 2 the media type list, 3 the
// button that removes every assignment.
class GTrayMediaControl : public GDialogControlBase {
 public:
  // The tray shown first (automatic selection); the first tray listed when
  // the printer has no such tray.
  static constexpr int16_t kFirstTray = 6;

  GTrayMediaControl(GTrayMediaAdapter* adapter, const GItemHelp* items);
  ~GTrayMediaControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  // Only when forced: the lists filled again and the current tray's form
  // and media type selected.
  void Show(int32_t force) override;
  // Writes the current tray's form and media type when all three lists have
  // a selection.
  void Store() override;
  void RefreshState() override;
  // Appends a form to the form list.
  virtual void AddFormEntry(const RWWString& name, int16_t formId);

  int16_t GetCurrentTray() const { return currentTray_; }

 private:
  void FillLists();

  GComboBoxItem trays_;
  GComboBoxItem forms_;
  GComboBoxItem media_;
  int16_t currentTray_ = kFirstTray;
  GTrayMediaAdapter* adapter_;
};

// While the database holds assignments: the paper source becomes "any tray"
// (19) and its list is greyed, an unassigned paper size gives way to the
// first assigned form, and a media type no tray holds with the paper is
// cleared.
class GTrayMediaRule : public GConstraintRuleBase {
 public:
  explicit GTrayMediaRule(GSettingsDocument* document);

  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  void ChooseAnySource();
  void KeepPaperAndMediaAssigned(const GFormToTrayDatabase& database);

  bool hasAssignments_ = false;
};
