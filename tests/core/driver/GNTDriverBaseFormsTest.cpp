// The driver object base's paper answers from the spooler's forms: code and
// value translation, the custom-size limits, the matching tolerance, the
// paper enumerations with form-to-tray assignments, custom forms and media.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GCustomMediaSize.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "driver/GNTDriverBase.h"
#include "tests/core/driver/NTDriverFixture.h"
#include "win32/WinSpooler.h"

namespace {

using ntdriver::TestNTDriver;

constexpr char16_t kPrinter[] = u"Forms Laser";
// The spooler stand-in's built-in forms; added forms follow them.
constexpr uint16_t kBuiltInCount = 41;

GNTForm Form(int32_t width, int32_t height, uint32_t flags = 0) {
  GNTForm form;
  form.flags = flags;
  form.name = u"Test";
  form.width = width;
  form.height = height;
  return form;
}

class GNTDriverBaseFormsTest : public ntdriver::NTDriverTestBase {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ntdriver::InstallPrinter(kPrinter, nullptr));
    driver_ = std::make_unique<TestNTDriver>(kPrinter);
    ASSERT_EQ(driver_->RebuildDevMode(nullptr), 1);
  }
  // Adds a form through the spooler; its public code.
  uint16_t AddForm(const char16_t* name, int32_t width, int32_t height) {
    std::u16string text(name);
    FORM_INFO_1W form{FORM_USER, text.data(), {width, height}, {0, 0, width, height}};
    EXPECT_TRUE(AddFormW(driver_->GetPrinterHandle(), 1, reinterpret_cast<BYTE*>(&form)));
    GNTFormList forms;
    EXPECT_TRUE(driver_->EnumForms(&forms));
    return static_cast<uint16_t>(forms.size());
  }

  std::unique_ptr<TestNTDriver> driver_;
};

TEST_F(GNTDriverBaseFormsTest, CustomValuesMapToTheirCodeWhateverTheList) {
  uint16_t code = 0;
  EXPECT_EQ(driver_->DeviceToPublicCode(0x4005, &code), 1);
  EXPECT_EQ(code, 6);
  // Code 6 is a built-in form (Statement) the mappings do not know.
  int16_t value = 0;
  EXPECT_EQ(driver_->PublicToDeviceCode(6, &value), 0);
  EXPECT_EQ(driver_->PublicToDeviceCode(9, &value), 1);
  EXPECT_EQ(value, ntdriver::kA4Value);
  EXPECT_EQ(driver_->DeviceToPublicCode(ntdriver::kA4Value, &code), 1);
  EXPECT_EQ(code, 9);

  // An added form that fits the limits maps to 0x4000 + its position and back.
  const uint16_t card = AddForm(u"Card", 100000, 150000);
  ASSERT_EQ(card, kBuiltInCount + 1);
  EXPECT_EQ(driver_->PublicToDeviceCode(card, &value), 1);
  EXPECT_EQ(value, 0x4000 + kBuiltInCount);
  EXPECT_EQ(driver_->DeviceToPublicCode(value, &code), 1);
  EXPECT_EQ(code, card);
  // Too large for the custom-size limits, past the list, or code 0.
  const uint16_t poster = AddForm(u"Poster", 600000, 900000);
  EXPECT_EQ(driver_->PublicToDeviceCode(poster, &value), 0);
  EXPECT_EQ(driver_->PublicToDeviceCode(poster + 1, &value), 0);
  EXPECT_EQ(driver_->PublicToDeviceCode(0, &value), 0);
  EXPECT_EQ(driver_->IsMediaAvailable(0, 600, 600, card), 1);
  EXPECT_EQ(driver_->IsMediaAvailable(0, 600, 600, poster), 0);
  EXPECT_EQ(driver_->IsMediaAvailable(0, 600, 600, 0), 0);
}

TEST_F(GNTDriverBaseFormsTest, DeviceMediumWithoutMappingFindsAMatchingAddedForm) {
  uint16_t code = 0;
  EXPECT_EQ(driver_->DeviceToPublicCode(ntdriver::kEightByTenValue, &code), 0);
  // 8 x 10 inches is 203200 x 254000.
  const uint16_t added = AddForm(u"8 x 10", 203250, 254000);
  EXPECT_EQ(driver_->DeviceToPublicCode(ntdriver::kEightByTenValue, &code), 1);
  EXPECT_EQ(code, added);
}

TEST_F(GNTDriverBaseFormsTest, MatchingToleranceIsATenthOfAMillimetre) {
  // 4800 x 6000 dots at 600 dpi: 203200 x 254000 thousandths of a millimetre.
  const GMedia portrait("Paper", GPoint16(4800, 6000), GPoint16(4800, 6000), GPoint16(0, 0), 0, 40,
                        600, 600, 190, 0, "", "");
  const GMedia landscape("Paper", GPoint16(6000, 4800), GPoint16(6000, 4800), GPoint16(0, 0), 90,
                         40, 600, 600, 190, 0, "", "");
  struct Case {
    const char* edge;
    int32_t width;
    int32_t height;
    int32_t matches;
  };
  const std::vector<Case> cases = {
      {"exact", 203200, 254000, 1},
      {"0.100 mm wider", 203300, 254000, 1},
      {"0.101 mm wider", 203301, 254000, 0},
      {"0.100 mm narrower", 203100, 254000, 1},
      {"0.101 mm shorter", 203200, 253899, 0},
      {"both 0.100 mm off", 203300, 254100, 1},
  };
  for (const Case& c : cases) {
    const GNTForm form = Form(c.width, c.height);
    EXPECT_EQ(GNTDriverBase::MediumMatchesForm(form, portrait, 100), c.matches) << c.edge;
    EXPECT_EQ(GNTDriverBase::MediumMatchesForm(form, landscape, 100), c.matches)
        << c.edge << " (landscape medium)";
    const GCustomMediaSize size(0, "Size", GCustomMediaSize::kUnitMicrometre,
                                static_cast<uint32_t>(203200), static_cast<uint32_t>(254000), 0);
    EXPECT_EQ(GNTDriverBase::CustomSizeMatchesForm(form, size, 100), c.matches) << c.edge;
  }
  // The pool's 8 x 10 medium is found for a form 0.1 mm off.
  const GNTForm near = Form(203300, 254000);
  GMedia* found = driver_->FindMatchingMedium(near, 600, 600, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetPaperId(), ntdriver::kEightByTenValue);
  EXPECT_EQ(driver_->GetFormSupport(near, 600, 600, 0), 1);
  EXPECT_EQ(driver_->FindMatchingMedium(Form(203301, 254000), 600, 600, 0), nullptr);
  EXPECT_EQ(driver_->GetFormSupport(Form(203301, 254000), 600, 600, 0), 2);
  EXPECT_EQ(driver_->GetFormSupport(Form(600000, 900000), 600, 600, 0), 0);
}

TEST_F(GNTDriverBaseFormsTest, CustomSizeLimitsBoundPrintableForms) {
  // Limits: 3 x 5 inches (76200 x 127000) to 11 x 17 inches (279400 x 431800).
  struct Case {
    const char* edge;
    int32_t width;
    int32_t height;
    int32_t angle;
    int32_t printable;
  };
  const std::vector<Case> cases = {
      {"smallest", 76200, 127000, 0, 1},
      {"largest", 279400, 431800, 0, 1},
      {"a little narrower than the smallest", 76199, 127000, 0, 0},
      {"a little taller than the largest", 279400, 431801, 0, 0},
      {"wide form portrait", 431800, 279400, 0, 0},
      // Landscape limit media are turned (wider than tall); turned back, they
      // bound the same portrait forms.
      {"tall form landscape", 279400, 431800, 90, 1},
      {"wide form landscape", 431800, 279400, 90, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(driver_->IsFormPrintable(Form(c.width, c.height), 600, 600, c.angle), c.printable)
        << c.edge;
  // No limit media at another resolution.
  EXPECT_EQ(driver_->IsFormPrintable(Form(100000, 150000), 300, 300, 0), 0);
}

// Collects what an enumeration reports.
int32_t Collect(uint32_t number, int32_t value, const RWWString& name, void* user) {
  auto* seen = static_cast<std::vector<std::pair<uint32_t, int32_t>>*>(user);
  seen->emplace_back(number, value);
  (void)name;
  return 1;
}

TEST_F(GNTDriverBaseFormsTest, AssignedPapersSkipUnassignedFormsAndNumberConsecutively) {
  const uint16_t card = AddForm(u"Card", 100000, 150000);
  AddForm(u"Poster", 600000, 900000);
  GAttributeComposite settings(360);
  auto* resolution = new GAttributeComposite(AttributeId::kResolutionGroup);
  resolution->AddChild(new GValueAttribute(600, AttributeId::kHorizontalResolution));
  resolution->AddChild(new GValueAttribute(600, AttributeId::kVerticalResolution));
  settings.AddChild(resolution);
  settings.AddChild(new GValueAttribute(0, AttributeId::kOrientation));
  auto* database = new GFormToTrayDatabase;
  database->SetId(AttributeId::kFormToTray);
  settings.AddChild(database);

  using Seen = std::vector<std::pair<uint32_t, int32_t>>;
  const Seen all = {{1, ntdriver::kLetterValue}, {2, ntdriver::kA4Value}, {3, 0x4000 + card - 1}};
  Seen seen;
  EXPECT_EQ(driver_->EnumeratePapers(&Collect, &seen, &settings), 3);
  EXPECT_EQ(seen, all);
  // No assignments yet: the assigned enumeration reports the same.
  seen.clear();
  EXPECT_EQ(driver_->EnumerateAssignedPapers(&Collect, &seen, &settings), 3);
  EXPECT_EQ(seen, all);

  database->SetAssociation(1, ntdriver::kA4Value, 0);
  database->SetAssociation(2, static_cast<int16_t>(0x4000 + card - 1), 0);
  seen.clear();
  EXPECT_EQ(driver_->EnumerateAssignedPapers(&Collect, &seen, &settings), 2);
  EXPECT_EQ(seen, (Seen{{1, ntdriver::kA4Value}, {2, 0x4000 + card - 1}}));
  seen.clear();
  EXPECT_EQ(driver_->EnumeratePapers(&Collect, &seen, &settings), 3);
  EXPECT_EQ(seen, all);
}

TEST_F(GNTDriverBaseFormsTest, UsableFormsFollowStoredAssignments) {
  const uint16_t card = AddForm(u"Card", 100000, 150000);
  GNTFormList forms;
  ASSERT_TRUE(driver_->EnumForms(&forms));
  EXPECT_EQ(driver_->IsFormUsable(forms, 0, 600, 600, 0), 1);  // Letter, mapped
  EXPECT_EQ(driver_->IsFormUsable(forms, 5, 600, 600, 0), 0);  // Statement, unmapped
  EXPECT_EQ(driver_->IsFormUsable(forms, card - 1, 600, 600, 0), 1);

  // Stored installed options with an assignment of the card only.
  auto options = std::make_unique<GState>(AttributeId::kInstalledOptions);
  auto* database = new GFormToTrayDatabase;
  database->SetId(AttributeId::kFormToTray);
  database->SetAssociation(1, static_cast<int16_t>(0x4000 + card - 1), 0);
  options->AddChild(database);
  ASSERT_NE(driver_->StoreSettingsObject(options.get()), 0);
  EXPECT_EQ(driver_->IsFormUsable(forms, 0, 600, 600, 0), 0);
  EXPECT_EQ(driver_->IsFormUsable(forms, card - 1, 600, 600, 0), 1);
}

TEST_F(GNTDriverBaseFormsTest, CustomFormsJoinTheSpoolerAndTheList) {
  GAttributeComposite list(AttributeId::kCustomMediaSizes);
  // A built-in name changes nothing.
  auto builtIn = std::make_unique<GCustomMediaSize>(0, "Letter", GCustomMediaSize::kUnitMillimetre,
                                                    100, 150, 0);
  EXPECT_EQ(driver_->AddCustomForm(builtIn.get(), &list), 0);
  EXPECT_EQ(list.Entries(), 0u);
  GNTForm letter;
  ASSERT_TRUE(driver_->GetForm(u"Letter", &letter));
  EXPECT_EQ(letter.width, 215900);

  auto* size = new GCustomMediaSize(0, "Card", GCustomMediaSize::kUnitMillimetre, 100, 150, 0);
  ASSERT_EQ(driver_->AddCustomMediaSize(size, &list), 1);
  EXPECT_EQ(size->GetIndex(), 0x4000 + kBuiltInCount);
  ASSERT_EQ(list.Entries(), 1u);
  GNTForm card;
  ASSERT_TRUE(driver_->GetForm(u"Card", &card));
  EXPECT_EQ(card.width, 100000);
  EXPECT_EQ(card.height, 150000);
  EXPECT_EQ(card.right, 100000);

  // Again under the same name: the spooler's form is resized, the list keeps one entry.
  auto* larger = new GCustomMediaSize(0, "Card", GCustomMediaSize::kUnitMillimetre, 120, 160, 0);
  ASSERT_EQ(driver_->AddCustomForm(larger, &list), 1);
  ASSERT_EQ(list.Entries(), 1u);
  ASSERT_TRUE(driver_->GetForm(u"Card", &card));
  EXPECT_EQ(card.width, 120000);

  // Deleting it empties the list and rebuilds it from the remaining forms.
  AddForm(u"Label", 80000, 130000);
  ASSERT_EQ(driver_->RemoveCustomMediaSize(larger, &list), 1);
  EXPECT_FALSE(driver_->GetForm(u"Card", &card));
  ASSERT_EQ(list.Entries(), 1u);
  std::unique_ptr<GIteratorBase> entries(list.CreateIterator());
  ASSERT_TRUE(entries->Advance());
  const auto* rebuilt = static_cast<GCustomMediaSize*>(entries->Current());
  EXPECT_EQ(rebuilt->GetName(), RWCString("Label"));
  EXPECT_EQ(rebuilt->GetIndex(), 0x4000 + kBuiltInCount);
}

TEST_F(GNTDriverBaseFormsTest, MediaForPapersAndForms) {
  std::unique_ptr<GMedia> letter(driver_->MediumForPaper(ntdriver::kLetterValue, 600, 600, 0));
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->GetPaperId(), ntdriver::kLetterValue);
  EXPECT_EQ(driver_->MediumForPaper(77, 600, 600, 0), nullptr);

  // A form that matches the 8 x 10 medium gets a copy of it; another form a
  // medium made for its custom size.
  const uint16_t eightByTen = AddForm(u"8 x 10", 203200, 254000);
  std::unique_ptr<GMedia> matched(driver_->MediumForPaper(0x4000 + eightByTen - 1, 600, 600, 0));
  ASSERT_NE(matched, nullptr);
  EXPECT_EQ(matched->GetPaperId(), ntdriver::kEightByTenValue);
  const uint16_t card = AddForm(u"Card", 101600, 152400);
  std::unique_ptr<GMedia> made(driver_->MediumForPaper(0x4000 + card - 1, 600, 600, 0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetSize().GetX(), 2400);
  EXPECT_EQ(made->GetSize().GetY(), 3600);
  EXPECT_EQ(driver_->MediumForPaper(0x4000 + card, 600, 600, 0), nullptr);
}

}  // namespace
