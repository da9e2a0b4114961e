// Command composites: the in-memory composite's child rules and iterator, the
// on-disk composite's stored state, and a spooled page with text written to
// disk beside its font spool file, read back and replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/GDriverServer.h"
#include "device/GPeripheralComposite.h"
#include "device/GResourceMapping.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GFontDatabase.h"
#include "fonts/GTextString.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GCommandCompositeOnDisk.h"
#include "graphics/GControlCommands.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GTextGraphic.h"
#include "rw/RWvstream.h"
#include "tests/core/device/RecordingPeripheral.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Store and file names are built as UTF-8 strings, while the classes under test take UTF-16.
RWWString Wide(const std::string& text) { return RWWString(RWUtf8ToUtf16(text)); }

// A command that counts and logs its Retain calls.
class RetainLog : public GNullCommand {
 public:
  // The log is borrowed and shared by all children of a test, so the numbers land in it in call
  // order.
  RetainLog(std::vector<int>* order, int number) : order_(order), number_(number) {}
  void Retain() override { order_->push_back(number_); }

 private:
  std::vector<int>* order_;
  int number_;
};

// Refused children, whether null or of another kind, leave the count alone, and InsertChildFirst
// applies the same test as AddChild.
TEST(GCommandCompositeTest, TakesOnlyCommandsAndRetainsEachChildInOrder) {
  GCommandComposite composite(5);
  composite.AddChild(nullptr);
  composite.AddChild(new GState(3));  // not a command: destroyed (ASan sees a leak otherwise)
  EXPECT_EQ(composite.Entries(), 0u);
  std::vector<int> order;
  composite.AddChild(new RetainLog(&order, 2));
  // Added after number 2 but placed in front of it, so the expected order 1, 2, 3 shows that
  // Retain follows position and not time of insertion.
  composite.InsertChildFirst(new RetainLog(&order, 1));
  composite.InsertChildFirst(new GValueAttribute(1, 2));
  composite.AddChild(new RetainLog(&order, 3));
  ASSERT_EQ(composite.Entries(), 3u);
  composite.Retain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  // The iterator starts before the first child and answers 0 after the last.
  std::unique_ptr<GIteratorBase> walk(composite.CreateIterator());
  EXPECT_EQ(walk->Current(), nullptr);
  int count = 0;
  while (walk->Advance()) {
    EXPECT_NE(dynamic_cast<RetainLog*>(walk->Current()), nullptr);
    ++count;
  }
  EXPECT_EQ(count, 3);

  // Playing the composite itself calls no device operation; walking it plays
  // the children.
  RecordingPeripheral peripheral;
  EXPECT_EQ(composite.Play(&peripheral), 0);
  EXPECT_TRUE(peripheral.commands.empty());
}

// GoogleTest builds a new fixture for each test, so every test has its own directory and stores
// with equal names cannot meet.
class GCommandCompositeOnDiskTest : public ::testing::Test {
 protected:
  RWWString Store(const char* name) const { return Wide((directory_.Path() / name).string()); }
  ScopedTemporaryDirectory directory_;
};

TEST_F(GCommandCompositeOnDiskTest, TheStateLivesInTheFileAsARecord) {
  GCommandCompositeOnDisk composite(Store("state.zst"), GCommandCompositeOnDisk::kModeTemporary, 8);
  ASSERT_EQ(composite.GetError(), 0);
  // Only commands become records.
  GCountedPtr notACommand(new GState(4));
  // The refused state stays alive, because notACommand still holds a reference to it.
  composite.AddCountedChild(notACommand);
  EXPECT_EQ(composite.Entries(), 0u);
  GCountedPtr command(new GJobAbort(3));
  composite.AddCountedChild(command);
  EXPECT_EQ(composite.Entries(), 1u);

  GCountedPtr state(new GState(256));
  composite.SetAttached(state);
  // SetAttached renumbers the caller's own object, here from 256 to the stored ID, before the
  // comparison with the stored one.
  EXPECT_EQ(state->GetId(), GCommandCompositeOnDisk::kStoredStateId);
  EXPECT_EQ(composite.GetAttachedObject(), nullptr);  // not in the command part
  GCountedPtr stored = composite.GetStoredState();
  ASSERT_FALSE(stored.IsEmpty());
  // Compared by content, because what comes back is read from a record and need not be the same
  // object.
  EXPECT_TRUE(stored->IsSame(*state));
  // A second SetAttached replaces the stored state.
  GCountedPtr other(new GState(256));
  // The extra child makes this state differ from the first, so the comparison further down can
  // tell which of the two was stored.
  other->AddChild(new GValueAttribute(2, 257));
  composite.SetAttached(other);
  // The state's record counts as an entry: one command plus one state. Had the second SetAttached
  // added instead of replaced, this would be 3.
  EXPECT_EQ(composite.Entries(), 2u);
  // On this composite GetAttached takes the state out of the store, so a second call finds nothing
  // and the entries drop from 2 to 1.
  GCountedPtr taken = composite.GetAttached();
  ASSERT_FALSE(taken.IsEmpty());
  EXPECT_TRUE(taken->IsSame(*other));
  EXPECT_TRUE(composite.GetAttached().IsEmpty());
  EXPECT_EQ(composite.Entries(), 1u);
  EXPECT_EQ(composite.Play(nullptr), 0);

  composite.Close();
  // The open state reads 2 once closed and 1 after Reopen.
  EXPECT_EQ(composite.GetOpenState(), 2);
  composite.Reopen();
  EXPECT_EQ(composite.GetOpenState(), 1);
}

TEST_F(GCommandCompositeOnDiskTest, MissingSpoolInformationStillWalksEveryRecord) {
  // Each row leaves out or spoils one of the two attributes the iterator needs to find the font
  // spool file and its device. None of them may stop the walk.
  struct Case {
    const char* fontFile;  // null: no attribute
    const char* handle;
  };
  const Case cases[] = {{nullptr, "1"},
                        {"f.fnt", nullptr},
                        {"", "1"},
                        {"f.fnt", ""},
                        {"f.fnt", "FFFF0"}};  // the last: no device under that handle
  for (const Case& c : cases) {
    auto* info = new GState(9);
    if (c.fontFile != nullptr)
      info->AddChild(new GStringAttribute(c.fontFile, GCommandCompositeOnDisk::kFontFileNameId));
    if (c.handle != nullptr)
      info->AddChild(new GStringAttribute(c.handle, GCommandCompositeOnDisk::kDeviceHandleId));
    // Every pass uses the same file name. The temporary mode removes the store together with the
    // composite, so the next pass does not find the old records.
    GCommandCompositeOnDisk composite(Store("walk.zst"), GCommandCompositeOnDisk::kModeTemporary,
                                      info, 1);
    for (int i = 0; i < 3; ++i) {
      GCountedPtr command(new GJobAbort(i + 1));
      composite.AddCountedChild(command);
    }
    std::unique_ptr<GIteratorBase> walk(composite.CreateIterator());
    auto* spool = dynamic_cast<GSpoolIterator*>(walk.get());
    ASSERT_NE(spool, nullptr);
    // No fonts are loaded in any of these cases, yet the iterator is usable and the loop below
    // still meets all three commands.
    EXPECT_EQ(spool->LoadedFonts(), 0);
    int count = 0;
    while (spool->Advance()) {
      GCountedPtr current;
      // Fills a counted pointer, which keeps the command read from the record alive for this pass
      // of the loop.
      spool->CurrentCounted(current);
      EXPECT_NE(dynamic_cast<GJobAbort*>(current.Get()), nullptr);
      ++count;
    }
    EXPECT_EQ(count, 3);
  }
}

// The same model file the driver server loads for every test device.
void WriteModel(const fs::path& file) {
  // The root is a local that only serves to write the file; its children are handed over as raw
  // pointers through AddChild.
  MPersistentComposite root;
  auto* tree = new GPeripheralComposite(353);
  tree->AddChild(new GPeripheralComposite(76));
  root.AddChild(tree);
  root.AddChild(new GResourceMappingList(191));
  root.AddChild(new GResourceMappingList(84));
  GStreamWriter writer(Wide(file.string()), kStreamBinary);
  *writer.GetStream() << static_cast<const RWCollectable*>(&root);
  writer.GetStream()->flush();
}

// Turns an object into its persistent form, so that two objects can be compared by content even
// when one was read back from disk.
std::string Bytes(const GObjectBase& object) {
  std::ostringstream out;
  {
    // The inner block ends the stream before the string is taken from its buffer.
    RWpostream stream(out);
    stream << static_cast<const RWCollectable*>(&object);
  }
  return out.str();
}

// The page is written with one composite and read with another, so everything compared at the end
// has passed through the two files.
TEST_F(GCommandCompositeOnDiskTest, ASpooledPageWithTextReplaysWithItsFonts) {
  ScopedSettingsRoot root;
  ScopedTemporaryDirectory models;
  ScopedEnvironmentVariable modelDirectory("ZR_MODEL_DIR", models.Path().c_str());
  // The directory variable and the model file must be in place before AcquireDevice, whose
  // identifier names the model "Spool Model" like this file without its extension.
  WriteModel(models.Path() / "Spool Model.zrm");
  ScopedTestServices services(nullptr);
  uint32_t handle = 0;
  auto* device = dynamic_cast<TestRecorder*>(GetDriverServer()->AcquireDevice(
      new TestIdentifier(12, u"Spool Printer", u"Spool Model", u"LPT1:"), &handle));
  ASSERT_NE(device, nullptr);
  device->handle = handle;
  auto database = std::make_unique<GFontDatabase>(device);
  // The device only borrows the database. The unique pointer owns it, and the link is cut again at
  // the end of the test.
  device->fontDatabase = database.get();

  const std::string fontFile = (directory_.Path() / "page.fnt").string();
  char handleText[16];
  // The handle travels as hexadecimal text, for example 26 as "1A", and the iterator uses it to
  // find the device whose database receives the fonts.
  std::snprintf(handleText, sizeof handleText, "%X", handle);
  auto* info = new GState(9);
  info->AddChild(new GStringAttribute(fontFile.c_str(), GCommandCompositeOnDisk::kFontFileNameId));
  info->AddChild(new GStringAttribute(handleText, GCommandCompositeOnDisk::kDeviceHandleId));
  // Both composites get the same raw pointer. This reference keeps the attributes alive after the
  // first composite is gone.
  const GCountedPtr infoHeld(info);

  // A page: its start, a text run in a bitmap font, its end; then the font
  // spool file beside it.
  std::vector<std::string> written;
  {
    // Mode 0 rather than kModeTemporary, so the store stays on disk when this composite is
    // destroyed.
    GCommandCompositeOnDisk page(Store("page.zst"), 0, info, 2);
    FontDescription description;
    description.height = 40;
    description.weight = 400;
    description.SetFaceName("Spool Face");
    auto* font = new GBitmapFont(5, description, FontRequest(), device);
    uint16_t codes[] = {'H', 'i', '!'};
    // One position for each of the three codes; the count 3 passed below covers both arrays.
    const GPoint16 positions[] = {GPoint16(10, 20), GPoint16(30, 20), GPoint16(45, 20)};
    GCountedPtr commands[] = {
        GCountedPtr(new GPageStart(1)),
        GCountedPtr(new GTextStringGraphic(font, codes, 0, GTextString::kEncodingUnicode, positions,
                                           3, new GGraphicBundle)),
        GCountedPtr(new GPageEnd(3))};
    for (GCountedPtr& command : commands) {
      // Recorded before the command goes into the store, as the reference for the replay.
      written.push_back(Bytes(*command));
      page.AddCountedChild(command);
    }
    ASSERT_EQ(page.GetError(), 0);
    {
      // The spool lock is held just for the save and released at the end of this block.
      const GSpoolLockHolder held;
      ASSERT_EQ(database->SaveToFile(Wide(fontFile)), 1);
    }
    page.Close();
    // Checked again after Close, so that an error raised while closing is not missed.
    ASSERT_EQ(page.GetError(), 0);
  }
  ASSERT_TRUE(fs::exists(directory_.Path() / "page.zst"));
  ASSERT_TRUE(fs::exists(fontFile));

  // Reading it back: the iterator reloads the font spool file first, and the
  // text run finds its font again.
  {
    // Held by a counted pointer because the composite is later passed to ProcessCommand as a
    // command. Temporary mode this time: the store file goes when this block ends, as checked
    // after it.
    const GCountedPtr held(new GCommandCompositeOnDisk(
        Store("page.zst"), GCommandCompositeOnDisk::kModeTemporary, info, 2));
    auto& page = static_cast<GCommandCompositeOnDisk&>(*held);
    // Opening the existing file finds the three records already there; nothing has been added to
    // this composite.
    EXPECT_EQ(page.Entries(), 3u);
    std::unique_ptr<GIteratorBase> walk(page.CreateIterator());
    auto* spool = dynamic_cast<GSpoolIterator*>(walk.get());
    ASSERT_NE(spool, nullptr);
    // The font must be in the database before the first Advance, because the text run looks it up
    // when it is read.
    EXPECT_EQ(spool->LoadedFonts(), 1);
    EXPECT_EQ(database->GetLastLoadedFile(), Wide(fontFile));
    std::vector<std::string> replayed;
    while (spool->Advance()) {
      GCountedPtr current;
      spool->CurrentCounted(current);
      ASSERT_FALSE(current.IsEmpty());
      replayed.push_back(Bytes(*current));
      if (auto* text = dynamic_cast<GTextStringGraphic*>(current.Get())) {
        ASSERT_NE(text->GetFont(), nullptr);
        EXPECT_EQ(text->GetFont()->GetFaceName(), RWCString("Spool Face"));
        EXPECT_EQ(text->GetFont()->GetHeight(), 40);
      }
    }
    // Compares number, order and full content of the commands at once.
    EXPECT_EQ(replayed, written);
    walk.reset();

    // Played into a peripheral, the page's commands arrive in order.
    RecordingPeripheral peripheral;
    // ProcessCommand walks the children of a composite, so the three commands arrive without a
    // call for the page itself.
    peripheral.ProcessCommand(&page);
    std::vector<std::string> operations;
    for (const auto& call : peripheral.commands) operations.push_back(call.operation);
    EXPECT_EQ(operations,
              (std::vector<std::string>{"PlayPageStart", "PlayTextString", "PlayPageEnd"}));
  }
  EXPECT_FALSE(fs::exists(directory_.Path() / "page.zst"));  // the temporary store went

  // The order matters: the device must drop its pointer before the database is destroyed, and the
  // database, which was built on the device, must go before the device is released.
  device->fontDatabase = nullptr;
  database.reset();
  EXPECT_EQ(GetDriverServer()->ReleaseDevice(handle), 0);
}

}  // namespace
