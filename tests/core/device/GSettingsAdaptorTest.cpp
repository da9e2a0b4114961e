// The settings adaptor over a printer's printer data: every kind of value
// round trips through the services object, objects under a number use its
// decimal text, byte blocks report their exact length, and without a printer
// or a services object every operation fails.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GDriverContextBase.h"
#include "device/GSettingsAdaptor.h"
#include "foundation/GPersistableNumbers.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

// A driver context with only its names set. Model and port are fixed, so the printer name is what
// can differ between two contexts.
class GTestContext : public GDriverContextBase {
 public:
  explicit GTestContext(const char16_t* printerName) { SetNames(printerName, u"Model", u"LPT1:"); }
};

// Returns 0xDEAD for null or for an object of another class, since dynamic_cast gives null for
// both. A failed load then shows as a mismatch instead of a crash, because no test stores that
// value.
uint32_t ValueOf(const GObjectBase* object) {
  const auto* number = dynamic_cast<const GPersistableULong*>(object);
  return number != nullptr ? number->GetValue() : 0xDEADu;
}

// Members are built in declaration order: the services object is installed first, then the
// settings root, then the context. Tests also use installed_ directly, to read printer data
// without going through an adaptor.
class GSettingsAdaptorTest : public ::testing::Test {
 protected:
  GOSFactory* installed_ = InstallUserOSFactory();
  ScopedSettingsRoot root_;
  GTestContext printer_{u"Printer A"};
};

TEST_F(GSettingsAdaptorTest, ServicesObjectMakesAnAdaptorOverThePrintersData) {
  std::unique_ptr<GSettingsStoreBase> store(installed_->CreateSettingsAdaptor(&printer_));
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->PutULong(u"Copies", 3), 1);
  ASSERT_EQ(store->PutString(u"Owner", u"Ann"), 1);
  // Reading back through the services object, and then through a second adaptor, shows that the
  // values live in the printer's data and not inside the adaptor that wrote them.
  EXPECT_EQ(installed_->GetPrinterDataDword(&printer_, u"Copies", 0), 3u);
  EXPECT_EQ(installed_->GetPrinterDataString(&printer_, u"Owner", u"").str(), u"Ann");

  GSettingsAdaptor other(&printer_);
  EXPECT_EQ(other.GetULong(u"Copies", 0), 3u);
  EXPECT_EQ(other.GetString(u"Owner", u"none").str(), u"Ann");
  // A missing name is not an error for numbers and strings: the caller's default comes back.
  EXPECT_EQ(other.GetULong(u"Missing", 9), 9u);
  EXPECT_EQ(other.GetString(u"Missing", u"none").str(), u"none");
}

// The lengths sit around the chunk size of 248 bytes: 247 and 248 fill at most one chunk, and 500
// is two full chunks plus 4 bytes.
TEST_F(GSettingsAdaptorTest, ByteBlocksReportTheirExactLengthAndCopyOnlyWhenTheyFit) {
  GSettingsAdaptor store(&printer_);
  struct Case {
    const char* edge;
    uint32_t length;
  };
  const Case cases[] = {
      {"empty block", 0},
      {"one byte", 1},
      {"one chunk less one", 247},
      {"exactly one chunk", 248},
      {"two chunks and a bit", 500},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.length);
    // The pattern repeats only after 256 bytes, so chunks do not look alike: byte 0 is 1, while
    // byte 248, the first of the second chunk, is 1737 mod 256 = 201. Swapped or repeated chunks
    // would show.
    for (uint32_t i = 0; i < c.length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_EQ(store.PutBytes(u"Block", bytes.data(), c.length), 1) << c.edge;

    // Starts at a value that no case uses, so a length that was never written cannot pass.
    uint32_t length = 12345;
    // A null buffer of size 0 asks for the length alone and still succeeds.
    EXPECT_EQ(store.GetBytes(u"Block", nullptr, 0, &length), 1) << c.edge;
    EXPECT_EQ(length, c.length) << c.edge << ": the length, not the chunks' bound";

    // The spare last byte is a guard: it must keep 0xEE even though the buffer has room for it. It
    // also keeps the buffer non-empty for the empty block.
    std::vector<uint8_t> exact(c.length + 1, 0xEE);
    EXPECT_EQ(store.GetBytes(u"Block", exact.data(), c.length + 1, &length), 1) << c.edge;
    EXPECT_EQ(std::vector<uint8_t>(exact.begin(), exact.begin() + c.length), bytes) << c.edge;
    EXPECT_EQ(exact[c.length], 0xEE) << c.edge;

    // A buffer one byte short makes no sense here: for length 0 the subtraction would wrap around,
    // and for length 1 it would give size 0, which is the length query.
    if (c.length < 2) continue;
    std::vector<uint8_t> small(c.length - 1, 0xEE);
    EXPECT_EQ(store.GetBytes(u"Block", small.data(), c.length - 1, &length), 0) << c.edge;
    EXPECT_EQ(small, std::vector<uint8_t>(c.length - 1, 0xEE))
        << c.edge << ": a block that does not fit copies nothing";
  }
  // A missing block fails and also resets the length, from 5 to 0, so callers do not see a stale
  // value.
  uint32_t length = 5;
  EXPECT_EQ(store.GetBytes(u"Missing", nullptr, 0, &length), 0);
  EXPECT_EQ(length, 0u);
  // Null data is refused when the length is not zero.
  EXPECT_EQ(store.PutBytes(u"Block", nullptr, 4), 0);
}

TEST_F(GSettingsAdaptorTest, ObjectsAreKeptByNameOrUnderTheNumbersDecimalText) {
  GSettingsAdaptor store(&printer_);
  const GPersistableULong byName(11);
  const GPersistableULong byKey(42);
  const GPersistableULong negative(7);
  ASSERT_EQ(store.PutObject(u"Named", &byName), 1);
  ASSERT_EQ(store.PutObjectAt(42, &byKey), 1);
  ASSERT_EQ(store.PutObjectAt(-3, &negative), 1);
  EXPECT_EQ(store.PutObject(u"Null", nullptr), 0);

  // Each load hands over an object that the caller must delete. Key 42 is loaded twice, by number
  // and by name, and the two results have separate owners.
  std::unique_ptr<GObjectBase> named(store.GetObject(u"Named"));
  std::unique_ptr<GObjectBase> keyed(store.GetObjectAt(42));
  std::unique_ptr<GObjectBase> asName(store.GetObject(u"42"));
  std::unique_ptr<GObjectBase> minus(installed_->LoadPrinterDataObject(&printer_, u"-3"));
  EXPECT_EQ(ValueOf(named.get()), 11u);
  EXPECT_EQ(ValueOf(keyed.get()), 42u);
  EXPECT_EQ(ValueOf(asName.get()), 42u) << "the number 42 is kept under the name \"42\"";
  EXPECT_EQ(ValueOf(minus.get()), 7u);
  EXPECT_EQ(store.GetObjectAt(43), nullptr);
}

TEST_F(GSettingsAdaptorTest, WithoutAPrinterOrServicesObjectEverythingFails) {
  const uint8_t byte = 1;
  const GPersistableULong number(1);
  // Run against both kinds of unusable adaptor. Writes and byte reads give 0, object reads give
  // null, and number and string reads fall back to the caller's default.
  auto expectFailures = [&](GSettingsAdaptor& store, const char* edge) {
    EXPECT_EQ(store.PutULong(u"N", 1), 0) << edge;
    EXPECT_EQ(store.PutString(u"S", u"x"), 0) << edge;
    EXPECT_EQ(store.PutBytes(u"B", &byte, 1), 0) << edge;
    EXPECT_EQ(store.PutObject(u"O", &number), 0) << edge;
    EXPECT_EQ(store.PutObjectAt(1, &number), 0) << edge;
    EXPECT_EQ(store.GetULong(u"N", 4), 4u) << edge;
    EXPECT_EQ(store.GetString(u"S", u"d").str(), u"d") << edge;
    EXPECT_EQ(store.GetBytes(u"B", nullptr, 0, nullptr), 0) << edge;
    EXPECT_EQ(store.GetObject(u"O"), nullptr) << edge;
    EXPECT_EQ(store.GetObjectAt(1), nullptr) << edge;
  };
  GSettingsAdaptor noPrinter(nullptr);
  expectFailures(noPrinter, "no printer");

  // The services object is missing only while the adaptor is constructed and is back before any
  // operation runs. The failures therefore show that an adaptor keeps what it found when it was
  // made and does not look again later.
  GOSFactory* services = GetOSFactory();
  SetOSFactory(nullptr);
  GSettingsAdaptor noServices(&printer_);
  SetOSFactory(services);
  expectFailures(noServices, "no services object when it was made");
}

}  // namespace
