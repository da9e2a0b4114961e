// The device settings page's update button and duplex unit box, and the
// installed-option adapters of its further-options sub-dialog: what each
// keeps in step when an option is switched.
#include <gtest/gtest.h>

#include <map>

#include "device/GMassStorageFonts.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/options/GDeviceOptions.h"

namespace {

using namespace uiext_test;

// The page template and the items on it that these tests drive; the tests open just the controls
// they need on it.
constexpr uint16_t kDevicePage = 7000;
constexpr int kUpdateButton = 7052;
constexpr int kDuplexUnitBox = 7023;

// Answers a configuration refresh with the status a test sets, noting the
// cursor shown meanwhile.
class StatusDriver : public FakeDriver {
 public:
  // The cursor is read in here because this is the one moment when test code runs while the update
  // is still in progress.
  int16_t UpdateFromDeviceStatus() override {
    UiCursorInfo info;
    if (UiGetCursorInfo(UiCurrentCursor(), &info)) cursorDuringUpdate = info.systemId;
    ++updates;
    return status;
  }
  int16_t status = 0;
  int updates = 0;
  // Stays 0 until an update has run, so a refresh that never reached the driver cannot pass for
  // one with the wait cursor.
  uint16_t cursorDuringUpdate = 0;
};

// Naming StatusDriver as the driver type makes driver_ offer status, updates and
// cursorDuringUpdate to the tests.
class GDeviceOptionsTest : public ModulePageTestOf<StatusDriver> {};

// Runs one button through a success and two failures, calling OnMessage() directly so that its
// return value can be checked: 1 when the update succeeded, 0 when it failed.
TEST_F(GDeviceOptionsTest, AFailedUpdateIsToldAndChangesNothing) {
  struct Case {
    const char* edge;
    int16_t status;
    int32_t handled;
    uint16_t text;  // 0: no message box
  };
  const Case cases[] = {
      {"success", 0, 1, 0},
      {"the printer did not answer", 8, 0, 11059},
      {"no status provider", 603, 0, 11058},
  };
  // 313 has to be nonzero here, since with 0 the button is disabled, as the next test shows.
  UseSettings({Value(313, 1)});
  const GItemHelp items[] = {{kUpdateButton, 605}, {0, 0}};
  auto* button =
      new GConfigurationUpdateButton(new GConfigurationUpdateAdapter(&Document()), items);
  ASSERT_NE(Open(kDevicePage, {button}), nullptr);
  EXPECT_TRUE(Enabled(kUpdateButton));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Message boxes are recorded across cases. Without the reset, the second failure would find
    // two boxes where one is expected.
    UiResetRecords();
    driver_.status = c.status;
    // The bare item id as WPARAM has 0 in its high word, which is the notification code of a
    // click.
    EXPECT_EQ(button->OnMessage(WM_COMMAND, kUpdateButton, 0), c.handled);
    EXPECT_EQ(driver_.cursorDuringUpdate, 32514) << "the wait cursor while it runs";
    UiCursorInfo cursor;
    ASSERT_TRUE(UiGetCursorInfo(UiCurrentCursor(), &cursor));
    EXPECT_EQ(cursor.systemId, 32512) << "the arrow again afterwards";
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    if (c.text == 0) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ResourceString(c.text));
    EXPECT_EQ(boxes[0].caption, ResourceString(11909));
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONHAND));
    // If the text resource were missing, both sides of the comparison above could be empty and
    // still match.
    EXPECT_FALSE(boxes[0].text.empty());
  }
  const int updates = driver_.updates;
  // The same item with 6 in the high word is some other notification, so it must be left unhandled
  // and the driver not asked.
  EXPECT_EQ(button->OnMessage(WM_COMMAND, MAKEWPARAM(kUpdateButton, 6), 0), 0);
  EXPECT_EQ(driver_.updates, updates) << "only a click (notification 0) updates";
}

TEST_F(GDeviceOptionsTest, TheUpdateButtonNeedsAPrinterToAsk) {
  UseSettings({Value(313, 0)});
  const GItemHelp items[] = {{kUpdateButton, 605}, {0, 0}};
  ASSERT_NE(Open(kDevicePage, {new GConfigurationUpdateButton(
                                  new GConfigurationUpdateAdapter(&Document()), items)}),
            nullptr);
  EXPECT_FALSE(Enabled(kUpdateButton));
}

TEST_F(GDeviceOptionsTest, TheDuplexUnitBoxShowsOnlyOneAsChecked) {
  // 2 is neither of the box's own values. It shows as unchecked, and Store() then writes what the
  // box shows, so 308 goes from 2 to 0 without a click.
  UseSettings({Value(308, 2)});
  const GItemHelp items[] = {{kDuplexUnitBox, 607}, {0, 0}};
  ASSERT_NE(
      Open(kDevicePage, {new GDuplexUnitCheckBox(new GDuplexUnitAdapter(&Document()), items)}),
      nullptr);
  EXPECT_EQ(IsDlgButtonChecked(Window(), kDuplexUnitBox), static_cast<UINT>(BST_UNCHECKED));
  Page()->GetControls()[0]->Store();
  EXPECT_EQ(SettingValue(308), 0);
  ASSERT_TRUE(UiClick(Item(kDuplexUnitBox)));
  EXPECT_EQ(SettingValue(308), 1);
}

TEST_F(GDeviceOptionsTest, TheDiskOptionSetsItsLinkedValues) {
  struct Case {
    const char* edge;
    std::vector<GObjectBase*> extra;
    int16_t value;
    int hundredths, option310, option292;  // -1 untouched (they start at 5)
  };
  // 336 and 337 replace the fixed 414 and 1157 only when both are present: 337 alone leaves 1157,
  // while the pair gives 900 for on and 300 for off. The value 2 counts as on. 855 carries the
  // switch over to 310 and 292 only when it is exactly 1.
  const Case cases[] = {
      {"neither 336 nor 337, on", {}, 1, 1157, 5, 5},
      {"neither, off", {}, 0, 414, 5, 5},
      {"only 337", {Value(337, 900)}, 1, 1157, 5, 5},
      {"both, on", {Value(336, 300), Value(337, 900)}, 2, 900, 5, 5},
      {"both, off", {Value(336, 300), Value(337, 900)}, 0, 300, 5, 5},
      {"855 links 310 and 292", {Value(855, 1)}, 1, 1157, 1, 1},
      {"855 links them off too", {Value(855, 1)}, 0, 414, 0, 0},
      {"855 other than 1", {Value(855, 2)}, 1, 1157, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    document_.reset();
    // The starting values are ones that no case expects as a result of a write: 239 starts at 7,
    // 307 at 0, and 310 and 292 at 5. A check that finds another number has therefore seen the
    // adapter write it.
    std::vector<GObjectBase*> settings{Value(239, 7), Value(307, 0), Value(310, 5), Value(292, 5),
                                       Value(319, 44)};
    // The objects in extra were created with the table and go into this case's settings, so a row
    // can be used for one run only.
    settings.insert(settings.end(), c.extra.begin(), c.extra.end());
    UseSettings(settings);
    GLinkedOptionAdapter adapter(&Document());
    EXPECT_EQ(adapter.SetValue(c.value), 1);
    EXPECT_EQ(SettingValue(239), c.value);
    EXPECT_EQ(SettingValue(307), c.hundredths);
    EXPECT_EQ(adapter.GetLinkedValue307(), c.hundredths) << "the adapter reads what it linked";
    EXPECT_EQ(adapter.GetSetting319(), 44);
    EXPECT_EQ(SettingValue(310), c.option310);
    EXPECT_EQ(SettingValue(292), c.option292);
  }
}

TEST_F(GDeviceOptionsTest, TheSecondaryOptionNeedsTheDefault441) {
  for (int16_t enabled : {1, 0}) {
    SCOPED_TRACE(enabled);
    document_.reset();
    // The defaults must be in place before the adapter asks for them. With 441 at 1 the call turns
    // 520 from 0 to 1; with 441 at 0 the same call leaves it at 0.
    driver_.defaults = [enabled] { return Composite(360, {Value(441, enabled)}); };
    UseSettings({Value(520, 0)});
    GLinkedOptionAdapter adapter(&Document());
    adapter.SetSecondaryOption(1);
    EXPECT_EQ(SettingValue(520), enabled);
    EXPECT_EQ(adapter.GetSecondaryOption(), enabled);
  }
}

TEST_F(GDeviceOptionsTest, Option292Sets451) {
  // 451 starts at 1 so that the first call can be seen to clear it. Only 292 equal to 1 turns it
  // on; 2 is nonzero but still gives 0.
  UseSettings({Value(292, 0), Value(451, 1)});
  GOption292Adapter adapter(&Document());
  adapter.SetValue(2);
  EXPECT_EQ(SettingValue(292), 2);
  EXPECT_EQ(SettingValue(451), 0);
  adapter.SetValue(1);
  EXPECT_EQ(SettingValue(451), 1);
}

// Printer data as DWORDs in memory.
class DwordPrinterData : public MemoryPrinterData {
 public:
  int32_t SetPrinterDataDword(GDriverContextBase*, const RWWString& name, uint32_t value) override {
    dwords[name.str()] = value;
    return 1;
  }
  // A name that was never stored yields the caller's default. The lookup uses find() because
  // operator[] would add an entry of 0 and hide that default from the next read.
  uint32_t GetPrinterDataDword(GDriverContextBase*, const RWWString& name,
                               uint32_t defaultValue) override {
    auto found = dwords.find(name.str());
    return found != dwords.end() ? found->second : defaultValue;
  }
  std::map<std::u16string, uint32_t> dwords;
};

TEST_F(GDeviceOptionsTest, TheFontStorageOptionSwitchesThePrintersFontSources) {
  struct Case {
    const char* edge;
    int16_t stored, value;
    uint32_t enabledAfter, disabledAfter;
  };
  // Switching off adds four bits to the disabled sources: 0x40, 0x80, 0x100 and 0x200 make 0x3C0,
  // and with the 0x1 already there 0x3C1. In the last row 317 already holds the new value, so 0x7
  // stays; a real switch to on would have left 1, as in the first row.
  const Case cases[] = {
      {"on: the printer's flag is set", 0, 1, 1, 0x1},
      {"off: the four DIMM sources are disabled, the flag stays", 1, 0, 0x7, 0x3C1},
      {"unchanged: the sources are left alone", 1, 1, 0x7, 0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    DwordPrinterData data;
    data.dwords[u"MassStorageFonts"] = 0x7;
    data.dwords[u"DisabledMSDs"] = 0x1;
    // The factory is global and data lives for one pass of the loop, so the old one has to be put
    // back before data is destroyed. The checks in between are EXPECTs, which do not leave the
    // function early and skip that.
    GOSFactory* previous = GetOSFactory();
    SetOSFactory(&data);
    document_.reset();
    UseSettings({Value(317, c.stored)});
    GFontStorageAdapter adapter(&Document());
    EXPECT_EQ(adapter.SetValue(c.value), 1);
    EXPECT_EQ(SettingValue(317), c.value);
    EXPECT_EQ(data.dwords[u"MassStorageFonts"], c.enabledAfter);
    EXPECT_EQ(data.dwords[u"DisabledMSDs"], c.disabledAfter);
    SetOSFactory(previous);
  }
}

TEST_F(GDeviceOptionsTest, FontStorageIsSupportedWhenTheConfigurationSaysSo) {
  driver_.Configure(Value(237, 1));
  // 4 rather than 1 shows that the adapter passes the configured number on as it is and does not
  // reduce it to a flag.
  driver_.Configure(Value(568, 4));
  UseSettings({Value(317, 0)});
  GFontStorageAdapter adapter(&Document());
  EXPECT_EQ(adapter.IsFontStorageSupported(), 1);
  EXPECT_EQ(adapter.GetConfiguration568(), 4);
}

}  // namespace
