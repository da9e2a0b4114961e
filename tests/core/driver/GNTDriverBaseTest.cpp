// The driver object base: the record rebuilt from the printer or from the
// defaults, settings split between the record and printer data, the current
// settings with their fall-back, application flags and the per-user record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "tests/core/driver/NTDriverFixture.h"
#include "win32/WinRegistry.h"

namespace {

using ntdriver::PrinterData;
using ntdriver::TestNTDriver;

constexpr char16_t kPrinter[] = u"Office Laser";

// Answers -1 for a null holder, a missing id and an object that is not a GValueAttribute alike, so
// callers can pass a raw lookup result without checking it first. A stored -1 would look the same
// as a missing value, which is why the tests use positive values such as 5, 7, 42 and 99.
int16_t ValueIn(GObjectBase* holder, int32_t id) {
  GObjectBase* found = holder != nullptr ? holder->FindById(id) : nullptr;
  return found != nullptr && found->IsKindOf(GValueAttribute::kClassId)
             ? static_cast<GValueAttribute*>(found)->GetValue()
             : int16_t{-1};
}

class GNTDriverBaseTest : public ntdriver::NTDriverTestBase {};

// The queue is installed with a null record, so RebuildDevMode has nothing to read and
// IsFromPrinter stays 0. StoredOwnRecordKeepsItsSettings covers the opposite case, where it
// becomes 1.
TEST_F(GNTDriverBaseTest, PrinterWithoutStoredRecordGetsDefaultsAndDeviceWideStates) {
  ASSERT_TRUE(ntdriver::InstallPrinter(kPrinter, nullptr));
  TestNTDriver driver(kPrinter);
  ASSERT_EQ(driver.RebuildDevMode(nullptr), 1);
  ASSERT_NE(driver.GetDevMode(), nullptr);
  EXPECT_EQ(driver.GetDevMode()->IsFromPrinter(), 0);

  // The same number serves as the name of the printer data value and as the id of the object
  // stored in it. The name "365" is therefore checked as a value and then turned into 365 for
  // LoadSettingsObject.
  for (const char16_t* name : {u"365", u"366", u"368"}) {
    EXPECT_TRUE(PrinterData(kPrinter, name).has_value()) << RWUtf16ToUtf8(name);
    const int32_t id = std::stoi(RWUtf16ToUtf8(name));
    // LoadSettingsObject, RestoreDevModeSettings, BuildCurrentSettings and BuildDefaultSettings
    // hand out objects that the caller must delete, hence the unique_ptr around each result.
    std::unique_ptr<GAttributeComposite> stored(driver.LoadSettingsObject(id));
    ASSERT_NE(stored, nullptr) << id;
    EXPECT_EQ(stored->GetId(), id);
  }
  // The record carries the default settings; the current settings add the
  // device-wide states to them.
  std::unique_ptr<GAttributeComposite> restored(driver.RestoreDevModeSettings());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(ValueIn(restored.get(), ntdriver::kJobSettingId), 7);
  EXPECT_EQ(restored->FindById(AttributeId::kInstalledOptions), nullptr);
  std::unique_ptr<GAttributeBase> current(driver.BuildCurrentSettings());
  ASSERT_NE(current, nullptr);
  // Option 365 is absent from the restored record a few lines above but present here, so it can
  // only have been added from outside the record.
  EXPECT_NE(current->FindById(AttributeId::kInstalledOptions), nullptr);
  EXPECT_NE(current->FindById(AttributeId::kWatermarkSettings), nullptr);
  EXPECT_NE(current->FindById(GNTDriverBase::kDeviceWideStateId), nullptr);
  // The job defaults trade the medium for the country's paper.
  GObjectBase* job = current->FindById(AttributeId::kDocumentTemplate);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->FindById(AttributeId::kMedia), nullptr);
  EXPECT_EQ(ValueIn(job, AttributeId::kPaperSize), 1);
}

// Carries a changed setting through a whole cycle: the first driver writes 42 into its record, the
// record is set on the queue through the spooler, and a second driver for the same printer must
// read it back instead of the default 7.
TEST_F(GNTDriverBaseTest, StoredOwnRecordKeepsItsSettings) {
  ASSERT_TRUE(ntdriver::InstallPrinter(kPrinter, nullptr));
  // CopyTo takes no length, so the buffer must hold the whole record of kTotalSize bytes. It is
  // declared outside the block because it has to outlive the first driver.
  std::vector<uint8_t> record(DevModeLayout::kTotalSize);
  {
    TestNTDriver first(kPrinter);
    ASSERT_EQ(first.RebuildDevMode(nullptr), 1);
    std::unique_ptr<GAttributeBase> settings(first.BuildCurrentSettings());
    ASSERT_NE(settings, nullptr);
    static_cast<GValueAttribute*>(settings->FindById(ntdriver::kJobSettingId))->SetValue(42);
    ASSERT_EQ(first.ApplySettings(settings.get(), 1), 1);
    ASSERT_EQ(first.GetDevMode()->CopyTo(record.data()), 1);
  }
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  PRINTER_INFO_2W update{};
  // The spooler call takes only a pointer to the record, so the vector must stay alive and
  // unchanged until SetPrinterW returns.
  update.pDevMode = reinterpret_cast<DEVMODEW*>(record.data());
  ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&update), 0));
  ClosePrinter(printer);

  TestNTDriver second(kPrinter);
  ASSERT_EQ(second.RebuildDevMode(nullptr), 1);
  EXPECT_EQ(second.GetDevMode()->IsFromPrinter(), 1);
  std::unique_ptr<GAttributeBase> current(second.BuildCurrentSettings());
  EXPECT_EQ(ValueIn(current.get(), ntdriver::kJobSettingId), 42);
}

TEST_F(GNTDriverBaseTest, ApplySettingsStoresEmptyStandInsAndLeavesTheSettingsWhole) {
  ASSERT_TRUE(ntdriver::InstallPrinter(kPrinter, nullptr));
  TestNTDriver driver(kPrinter);
  ASSERT_EQ(driver.RebuildDevMode(nullptr), 1);

  // The settings object lives on the stack, but its children come from new and belong to it once
  // added. The raw pointers status, options and state368 are kept only to compare identities after
  // ApplySettings. No 366 is added, so that the call has to supply one itself.
  GAttributeComposite settings(360);
  settings.AddChild(new GValueAttribute(5, ntdriver::kJobSettingId));
  auto* status = new GAttributeComposite(AttributeId::kUIState);
  status->AddChild(new GValueAttribute(1, 0x40000001));
  settings.AddChild(status);
  auto* options = new GState(AttributeId::kInstalledOptions);
  options->AddChild(new GValueAttribute(9, 307));
  settings.AddChild(options);
  auto* state368 = new GState(GNTDriverBase::kDeviceWideStateId);
  settings.AddChild(state368);

  // ApplySettings must work on the caller's tree without keeping it changed. The checks that
  // follow compare addresses and not contents, so putting back a copy of the status or of a given
  // state would fail them.
  ASSERT_EQ(driver.ApplySettings(&settings, 1), 1);
  // Whole again: the status, the two given states and an empty 366.
  EXPECT_EQ(settings.FindById(AttributeId::kUIState), status);
  EXPECT_EQ(settings.FindById(AttributeId::kInstalledOptions), options);
  EXPECT_EQ(settings.FindById(GNTDriverBase::kDeviceWideStateId), state368);
  GObjectBase* state366 = settings.FindById(AttributeId::kWatermarkSettings);
  ASSERT_NE(state366, nullptr);
  EXPECT_EQ(state366->Entries(), 0u);

  std::unique_ptr<GAttributeComposite> stored366(
      driver.LoadSettingsObject(AttributeId::kWatermarkSettings));
  ASSERT_NE(stored366, nullptr);
  EXPECT_EQ(stored366->Entries(), 0u);
  // The value 9 under 307 was added to the 365 state, so finding it here shows that the given
  // state was stored, whereas 366 was stored as an empty one.
  std::unique_ptr<GAttributeComposite> stored365(
      driver.LoadSettingsObject(AttributeId::kInstalledOptions));
  EXPECT_EQ(ValueIn(stored365.get(), 307), 9);
  // The record holds neither the status nor the device-wide states.
  std::unique_ptr<GAttributeComposite> restored(driver.RestoreDevModeSettings());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(ValueIn(restored.get(), ntdriver::kJobSettingId), 5);
  EXPECT_EQ(restored->FindById(AttributeId::kUIState), nullptr);
  EXPECT_EQ(restored->FindById(AttributeId::kInstalledOptions), nullptr);
}

// One unreadable device-wide state makes the current settings fall back as a whole. Only 368 is
// damaged here, yet 365 is missing from the result too, and the job setting has its default of 7.
TEST_F(GNTDriverBaseTest, CurrentSettingsFallBackToDefaultsWithoutADeviceWideState) {
  ASSERT_TRUE(ntdriver::InstallPrinter(kPrinter, nullptr));
  TestNTDriver driver(kPrinter);
  ASSERT_EQ(driver.RebuildDevMode(nullptr), 1);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  // RebuildDevMode has already stored a usable 368, so these three bytes replace it. They do not
  // form a settings object, and LoadSettingsObject answers null for them.
  const BYTE junk[] = {1, 2, 3};
  ASSERT_EQ(SetPrinterDataW(printer, u"368", REG_BINARY, junk, sizeof(junk)),
            static_cast<DWORD>(ERROR_SUCCESS));
  ClosePrinter(printer);

  EXPECT_EQ(driver.LoadSettingsObject(GNTDriverBase::kDeviceWideStateId), nullptr);
  std::unique_ptr<GAttributeBase> current(driver.BuildCurrentSettings());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetId(), AttributeId::kSettings);
  EXPECT_EQ(current->FindById(AttributeId::kInstalledOptions), nullptr);
  EXPECT_EQ(ValueIn(current.get(), ntdriver::kJobSettingId), 7);
}

// A preset is an entry below kNamedEntriesId that holds its name as a string attribute and its
// values in a state with the id kSettings. The "Base" string of the printer picks the entry by
// that name, and its values then replace the defaults, here 99 in place of 7.
TEST_F(GNTDriverBaseTest, BasePresetAppliesOnlyWhenNamed) {
  ASSERT_TRUE(ntdriver::InstallPrinter(kPrinter, nullptr));
  TestNTDriver driver(kPrinter);
  auto* presets = new GAttributeComposite(GDriverContextBase::kNamedEntriesId);
  auto* draft = new GAttributeComposite(0);
  draft->AddChild(new GStringAttribute("Draft", GDriverContextBase::kNamedEntryNameId));
  auto* values = new GState(AttributeId::kSettings);
  values->AddChild(new GValueAttribute(99, ntdriver::kJobSettingId));
  draft->AddChild(values);
  presets->AddChild(draft);
  driver.Configuration().AddChild(presets);

  GOSFactory* factory = GetOSFactory();
  struct Case {
    const char16_t* base;  // null: no value stored
    int16_t expected;
  };
  for (const Case& c : {Case{nullptr, 7}, Case{u"<none>", 7}, Case{u"Draft", 99}}) {
    if (c.base != nullptr) factory->SetPrinterDataString(&driver, u"Base", c.base);
    std::unique_ptr<GAttributeBase> defaults(driver.BuildDefaultSettings());
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->GetId(), AttributeId::kSettings);
    EXPECT_EQ(ValueIn(defaults.get(), ntdriver::kJobSettingId), c.expected)
        << (c.base != nullptr ? RWUtf16ToUtf8(c.base) : "no value");
  }
}

TEST_F(GNTDriverBaseTest, NetworkPrinterIsOneWithAServer) {
  ASSERT_TRUE(ntdriver::InstallPrinter(kPrinter, nullptr));
  ASSERT_TRUE(ntdriver::InstallPrinter(u"\\\\host\\queue", nullptr));
  TestNTDriver local(kPrinter);
  TestNTDriver remote(u"\\\\host\\queue");
  // This printer was never installed. Asking about it must give 0, the same answer as for a local
  // queue.
  TestNTDriver unknown(u"Unknown");
  EXPECT_EQ(local.IsNetworkPrinter(), 0);
  EXPECT_EQ(remote.IsNetworkPrinter(), 1);
  EXPECT_EQ(remote.IsRemotePrinter(), 1);
  EXPECT_EQ(unknown.IsNetworkPrinter(), 0);
}

// --- Application flags ------------------------------------------------------

constexpr char16_t kSwitchKey[] = u"SOFTWARE\\Kestrova\\KQ ZR Drivers";

// Type and bytes are set independently so that a case can store a value of the wrong type or
// length, such as a REG_DWORD with only two bytes.
struct StoredSwitch {
  DWORD type;
  std::vector<BYTE> bytes;
};

// An empty optional writes nothing and leaves the value absent, which differs from storing 0. A
// failing ASSERT returns from this helper only; the calling test goes on.
void StoreSwitch(HKEY root, const std::optional<StoredSwitch>& value) {
  if (!value) return;
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(root, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"EnableDevmodeAppflag", 0, value->type, value->bytes.data(),
                           static_cast<DWORD>(value->bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// REG_DWORD data is little-endian, so the low byte comes first: Dword(7) stores 7, 0, 0, 0.
StoredSwitch Dword(BYTE low) { return {REG_DWORD, {low, 0, 0, 0}}; }

// The user's value decides if it is a four-byte REG_DWORD; otherwise the machine's value is asked,
// and with neither the switch is on. A value of the wrong type or length counts as absent: a user
// REG_SZ with machine 0 gives 0, but on its own gives 1. Any value other than 0 means on, as the 7
// shows.
TEST_F(GNTDriverBaseTest, DevmodeAppflagSwitchUserBeforeMachine) {
  struct Case {
    const char* edge;
    std::optional<StoredSwitch> user;
    std::optional<StoredSwitch> machine;
    int32_t enabled;
  };
  const std::vector<Case> cases = {
      {"neither set", std::nullopt, std::nullopt, 1},
      {"user 0 wins over machine 1", Dword(0), Dword(1), 0},
      {"user 1 wins over machine 0", Dword(1), Dword(0), 1},
      {"user REG_SZ, machine 0", StoredSwitch{REG_SZ, {'0', 0}}, Dword(0), 0},
      {"user two bytes, machine 0", StoredSwitch{REG_DWORD, {0, 0}}, Dword(0), 0},
      {"machine only 0", std::nullopt, Dword(0), 0},
      {"machine only 7", std::nullopt, Dword(7), 1},
      {"user REG_SZ only", StoredSwitch{REG_SZ, {'0', 0}}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    // Every case needs a fresh root. A case with an empty optional stores nothing, so a value left
    // by the case before would decide its result.
    ScopedSettingsRoot root;
    StoreSwitch(HKEY_CURRENT_USER, c.user);
    StoreSwitch(HKEY_LOCAL_MACHINE, c.machine);
    EXPECT_EQ(GNTDriverBase::IsDevmodeAppflagEnabled(), c.enabled) << c.edge;
    // 0x40180 is 0x40000, 0x100 and 0x80 together. With the switch off, the first two are removed
    // and 0x80 stays, so an input of 0x80 alone comes back unchanged either way.
    const uint32_t kept = c.enabled ? 0x40180u : 0x80u;
    EXPECT_EQ(TestNTDriver::FilterAppFlags(0x40180), kept) << c.edge;
    EXPECT_EQ(TestNTDriver::FilterAppFlags(0x80), 0x80u) << c.edge;
  }
}

TEST_F(GNTDriverBaseTest, AppFlagsStayZeroWithoutTheLibrary) {
  ScopedTemporaryDirectory empty;
  ScopedEnvironmentVariable directory("ZR_DRIVER_DIR", empty.Path().c_str());
  TestNTDriver driver(kPrinter);
  // The flag is set first to show that a load without the library resets the flags to 0 and does
  // not leave the old ones in place. With 0x100 still set, GetDevModeSize would answer the public
  // size, as the tests further down show.
  driver.SetAppFlags(0x100);
  driver.LoadAppFlags();
  EXPECT_EQ(driver.GetAppFlags(), 0u);
  EXPECT_EQ(driver.GetDevModeSize(1), GNTDriverBase::kFullDevModeSize);
}

// Works on the user's own record, a binary value named after the printer under Printers\DevModes2
// in HKEY_CURRENT_USER. Store puts it there, GetDevModeSize may shorten it, and Stored reads back
// what is left.
class UserDevModeTest : public GNTDriverBaseTest {
 protected:
  void Store(const std::vector<BYTE>& record) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, kPrinter, 0, REG_BINARY, record.data(),
                             static_cast<DWORD>(record.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The buffer of
  // 2000 bytes is larger than the longest record stored, 1500 bytes, and is cut to the size the
  // query reports.
  std::vector<BYTE> Stored() {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    std::vector<BYTE> bytes(2000);
    DWORD size = static_cast<DWORD>(bytes.size());
    EXPECT_EQ(RegQueryValueExW(key, kPrinter, nullptr, nullptr, bytes.data(), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    bytes.resize(size);
    return bytes;
  }
  // Fills the record with i + 1, wrapping at 256, so that a shifted or overwritten byte shows up.
  // Bytes 68 and 69 then get the public size 220, and 70 and 71 the private size, low byte first:
  // for 1172 bytes that is 952, stored as 0xB8 and 0x03. The size must be at least 220, or the
  // subtraction wraps.
  static std::vector<BYTE> Record(size_t size) {
    std::vector<BYTE> record(size);
    for (size_t i = 0; i < size; ++i) record[i] = static_cast<BYTE>(i + 1);
    record[68] = 220;
    record[69] = 0;
    record[70] = static_cast<BYTE>((size - 220) & 0xFF);
    record[71] = static_cast<BYTE>((size - 220) >> 8);
    return record;
  }

  TestNTDriver driver_{kPrinter};
};

TEST_F(UserDevModeTest, PublicOnlyApplicationsGetTheStoredRecordTrimmed) {
  const std::vector<BYTE> full = Record(1172);
  Store(full);
  driver_.SetAppFlags(0x100);
  EXPECT_EQ(driver_.GetDevModeSize(1), GNTDriverBase::kPublicDevModeSize);
  const std::vector<BYTE> trimmed = Stored();
  ASSERT_EQ(trimmed.size(), 220u);
  EXPECT_EQ(trimmed[68] | trimmed[69] << 8, 220);
  // The private size must drop from 952 to 0 along with the cut; otherwise the record would claim
  // bytes it no longer has. The two comparisons below skip just bytes 68 to 71.
  EXPECT_EQ(trimmed[70] | trimmed[71] << 8, 0);
  EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.begin() + 68, full.begin()));
  EXPECT_TRUE(std::equal(trimmed.begin() + 72, trimmed.end(), full.begin() + 72));
}

// The answered size and the trimming are separate decisions. Flag 0x40000 answers 220 even when
// the trim argument is 0, but then the stored record stays at 1172 bytes. A record of 1500 bytes,
// longer than a full one, is also answered with 220 and left as it is.
TEST_F(UserDevModeTest, TrimLeavesOtherCasesAlone) {
  struct Case {
    const char* edge;
    uint32_t flags;
    int32_t trim;
    size_t storedSize;
    uint32_t answer;
  };
  const std::vector<Case> cases = {
      {"no public-only flags", 0x80, 1, 1172, 1172},
      {"0x40000 without the trim flag", 0x40000, 0, 1172, 220},
      {"exactly 220 bytes stored", 0x40000, 1, 220, 220},
      {"larger than a full record", 0x100, 1, 1500, 220},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> record = Record(c.storedSize);
    Store(record);
    driver_.SetAppFlags(c.flags);
    EXPECT_EQ(driver_.GetDevModeSize(c.trim), c.answer) << c.edge;
    EXPECT_EQ(Stored(), record) << c.edge;
  }
}

}  // namespace
