// Settings whose allowed values the device configuration lists, each with
// the string-resource ID of its text: the adapter that walks such a choice
// list and the drop-down list that shows it.
//
// A choice list is an association list (class 772) in the configuration;
// each entry pairs a key value attribute (the value stored in the setting)
// with a value attribute (the string ID of its text).
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GSettingsAccess.h"

class GIteratorBase;

class GEnumChoiceAdapter : public GSettingAdapterBase {
 public:
  static constexpr uint16_t kChoiceListClass = 772;

  // The setting `settingId` inside the job settings' composite `compositeId`
  // (AttributeId::kJobOptions: anywhere in the job settings), with its choices in the
  // configuration's list `choiceListId`.
  GEnumChoiceAdapter(GSettingsDocument* document, int32_t compositeId, int32_t settingId,
                     int32_t choiceListId);
  ~GEnumChoiceAdapter() override;

  // 1 when stored; 0 when the setting is missing or the sheet read-only.
  virtual int32_t SetValue(int16_t value);
  // The setting's value, 0 when absent.
  virtual void GetValue(int16_t& out);
  // The setting was changed during the current user action.
  int32_t IsChanged();

  // Starts the walk over the choice list again; without the list (or with
  // an attribute of another class under its ID) there are no choices.
  void RestartChoices();
  // The next choice: false at the end, without a walk, or at an entry that is
  // not a pair of value attributes. Otherwise `value` is the entry's value
  // and `text` its string, and the answer says whether that string loaded.
  bool NextChoice(RWWString& text, int16_t& value);

  int32_t GetCompositeId() const { return compositeId_; }
  int32_t GetSettingId() const { return settingId_; }
  int32_t GetChoiceListId() const { return choiceListId_; }

 protected:
  // The job settings, moved into the composite unless it is AttributeId::kJobOptions (a
  // composite that is missing leaves the search at the top).
  GSettingsAccess Settings();

 private:
  GIteratorBase* choices_ = nullptr;
  int32_t choiceListId_;
  int32_t compositeId_;
  int32_t settingId_;
};

// Item 0 is a drop-down list of the adapter's choices, each with its value
// as item data; the list ends at the first choice whose text does not load.
class GEnumChoiceListControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GEnumChoiceListControl(GEnumChoiceAdapter* adapter, const GItemHelp* items);
  ~GEnumChoiceListControl() override;

  // A selection change of the list stores (1); its other notifications are
  // not handled (0); other messages as the base.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  // Refills the list and selects the setting's value.
  void Show(int32_t force) override;
  // The selected value; with nothing selected nothing is written (no value
  // outside the choices reaches the setting).
  void Store() override;
  void RefreshState() override;

  GEnumChoiceAdapter* GetAdapter() const { return adapter_; }

 private:
  void FillList();

  GEnumChoiceAdapter* adapter_;
  GComboBoxItem list_;
};
