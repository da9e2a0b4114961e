// The add-on proxy: entry names by kind, when the library loads in each
// mode, restoring without loading, and a shared add-on.
#include <gtest/gtest.h>

#include <vector>

#include "device/GPeripheralProxy.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "tests/core/device/TestAddonProbe.h"

namespace {

using Counts = TestAddonProbe::Counts;

// Each row builds a fresh proxy and checks both names, so a mix-up between the create and destroy
// prefixes or between two kinds shows up under that kind's trace.
TEST(GPeripheralProxyEntries, NamedByKind) {
  struct KindCase {
    int32_t kind;
    const char16_t* create;
    const char16_t* destroy;
  };
  // Kinds 0 to 4 have entry names. The values 5 and -1 lie just outside the two ends and must give
  // empty names, not a neighbour's.
  const std::vector<KindCase> cases = {
      {0, u"_C_GENERIC_ADDON", u"_D_GENERIC_ADDON"},
      {1, u"_C_PCLXL_ADDON", u"_D_PCLXL_ADDON"},
      {2, u"_C_PCL_ADDON", u"_D_PCL_ADDON"},
      {3, u"_C_PS_ADDON", u"_D_PS_ADDON"},
      {4, u"_C_PJL_ADDON", u"_D_PJL_ADDON"},
      {5, u"", u""},
      {-1, u"", u""},
  };
  for (const KindCase& test : cases) {
    SCOPED_TRACE(test.kind);
    // Mode 2 does not load the library, so the names are checked as a function of the kind alone.
    const GPeripheralProxy proxy(u"zraddon.so", test.kind, 2);
    EXPECT_EQ(proxy.GetCreateEntryName(), RWWString(test.create));
    EXPECT_EQ(proxy.GetDestroyEntryName(), RWWString(test.destroy));
  }
  const GPeripheralProxy pcl(u"zraddon.so", 2, 2);
  EXPECT_TRUE(pcl.IsSame(GPeripheralProxy(u"zraddon.so", 2, 2)));
  EXPECT_FALSE(pcl.IsSame(GPeripheralProxy(u"zraddon.so", 1, 2))) << "only the kind differs";
}

TEST(GPeripheralProxyModes, LoadWhenTheModeSays) {
  TestAddonProbe probe;
  // An assertion, because the counts below mean nothing without the probe.
  ASSERT_TRUE(probe.Loaded());
  struct ModeCase {
    const char* name;
    const char16_t* library;
    int32_t kind;
    int32_t mode;
    bool heldAfterConstruction;
    // Over construction, one command and destruction.
    Counts counts;
  };
  // The first two rows end with the same counts, one create, one destroy and one processed
  // command, but at different times: mode 1 creates in the constructor, mode 0 inside
  // ProcessCommand. The held flag tells them apart.
  const std::vector<ModeCase> cases = {
      {"mode 1 holds its add-on from construction on",
       TestAddonProbe::kLibrary,
       0,
       1,
       true,
       {1, 1, 1, 0}},
      {"mode 0 makes an add-on for each command",
       TestAddonProbe::kLibrary,
       3,
       0,
       false,
       {1, 1, 1, 0}},
      {"mode 2 never loads", TestAddonProbe::kLibrary, 0, 2, false, {}},
      {"a library that does not load gives no add-on", u"zrmissing.so", 0, 1, false, {}},
      {"mode 0 without a library passes commands on", u"zrmissing.so", 0, 0, false, {}},
      {"a missing create entry gives no add-on", TestAddonProbe::kLibrary, 4, 1, false, {}},
  };
  for (const ModeCase& test : cases) {
    SCOPED_TRACE(test.name);
    // The counts are compared as differences, since earlier rows have already moved the probe's
    // counters.
    const Counts before = probe.Read();
    {
      // The proxy lives in an inner scope so that its destructor has run before the counts are
      // read; otherwise mode 1 would still show no destroy.
      GPeripheralProxy proxy(test.library, test.kind, test.mode);
      EXPECT_EQ(proxy.HasAddon() != 0, test.heldAfterConstruction);
      EXPECT_EQ(proxy.GetLibrary().IsLoaded() != 0, test.heldAfterConstruction)
          << "loaded exactly while an add-on is held";
      const GCountedPtr command(new GNullCommand);
      // The same command pointer must come back whether or not an add-on handled it.
      EXPECT_EQ(proxy.ProcessCommand(static_cast<GCommandBase*>(command.Get())), command.Get());
      // Checked again after the command: in mode 0 the add-on made for it must be gone by now, and
      // in mode 1 it must still be held.
      EXPECT_EQ(proxy.HasAddon() != 0, test.heldAfterConstruction);
      EXPECT_EQ(proxy.GetLibrary().IsLoaded() != 0, test.heldAfterConstruction);
    }
    EXPECT_EQ(probe.Read() - before, test.counts);
  }
}

// The proxy's own fields, as a containing object writes them.
std::vector<unsigned char> SaveGuts(const GPeripheralProxy& proxy) {
  std::vector<unsigned char> buffer(proxy.binaryStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  proxy.saveGuts(*writer.GetStream());
  EXPECT_TRUE(writer.GetStream()->good());
  // The buffer was sized by binaryStoreSize, so ending exactly at its end shows that the announced
  // size and the written fields agree. A field added to one must be added to the other.
  EXPECT_EQ(writer.GetPosition(), buffer.size());
  return buffer;
}

void RestoreGuts(const std::vector<unsigned char>& bytes, GPeripheralProxy* proxy) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  proxy->restoreGuts(*reader.GetStream());
  // A read past the stored bytes would leave the stream in a failed state.
  EXPECT_TRUE(reader.GetStream()->good());
}

TEST(GPeripheralProxyPersistence, RestoringNeverLoadsTheLibrary) {
  TestAddonProbe probe;
  ASSERT_TRUE(probe.Loaded());
  const Counts before = probe.Read();
  GPeripheralProxy live(TestAddonProbe::kLibrary, 1, 1);
  ASSERT_TRUE(live.HasAddon());
  const std::vector<unsigned char> bytes = SaveGuts(live);

  GPeripheralProxy restored;
  RestoreGuts(bytes, &restored);
  EXPECT_FALSE(restored.HasAddon());
  EXPECT_FALSE(restored.GetLibrary().IsLoaded());
  EXPECT_EQ(restored.GetMode(), 1);
  EXPECT_EQ(restored.GetKind(), 1);
  EXPECT_EQ(restored.GetLibrary().GetFileName(), RWWString(TestAddonProbe::kLibrary));
  EXPECT_EQ(restored.GetCreateEntryName(), RWWString(u"_C_PCLXL_ADDON"));
  // The saved proxy accounts for the single create; a restore that loaded the library would make
  // it two.
  EXPECT_EQ(probe.Read() - before, (Counts{1, 0, 0, 0})) << "only the live proxy's add-on";

  // Restoring over a proxy that holds an add-on destroys it first.
  RestoreGuts(bytes, &live);
  // The restored mode is 1 again, yet no add-on comes back: mode 1 loads on construction, not on
  // restoring.
  EXPECT_FALSE(live.HasAddon());
  EXPECT_FALSE(live.GetLibrary().IsLoaded());
  EXPECT_EQ(probe.Read() - before, (Counts{1, 1, 0, 0}));
}

TEST(GPeripheralProxySharing, ACopyLetsGoWithoutDestroyingTheSharedAddOn) {
  TestAddonProbe probe;
  ASSERT_TRUE(probe.Loaded());
  const Counts before = probe.Read();
  GPeripheralProxy original(TestAddonProbe::kLibrary, 0, 1);
  {
    GPeripheralProxy copy(original);
    EXPECT_EQ(copy.GetAddon(), original.GetAddon());
    EXPECT_FALSE(copy.GetLibrary().IsLoaded()) << "a copy loads on its own";
  }
  // The add-on's class has no copy: the destroy entry received none.
  EXPECT_EQ(probe.Read() - before, (Counts{1, 0, 0, 1}));
  ASSERT_TRUE(original.HasAddon());
  const GCountedPtr command(new GNullCommand);
  original.ProcessCommand(static_cast<GCommandBase*>(command.Get()));
  // The original's add-on must still take commands after the copy has gone.
  EXPECT_EQ((probe.Read() - before).processed, 1u);
}

}  // namespace
