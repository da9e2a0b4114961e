/*
 * Checks how a registry of port handlers picks a handler for a requested capability mask, and how
 * it sorts port names into kinds. The fake handlers note each request and return a channel or
 * provider carrying the handler's name, so a test can tell who was asked and who served.
 * Registration order decides who is asked first. The fixture remembers the names it registers and
 * removes them when the test ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/GJobChannel.h"
#include "foundation/GPortHandler.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GPrinterDataBase.h"
#include "foundation/GStreamWrappers.h"

namespace {

// Carries the name of the handler that opened it, which lets a test identify the handler behind a
// returned base pointer.
class GNamedChannel : public GJobChannel {
 public:
  GNamedChannel(const RWWString& portName, std::string handler)
      : GJobChannel(portName), handler(std::move(handler)) {}
  // Accepts no bytes and reports 1, as the registry tests open channels without sending data.
  int16_t Write(const char*, int32_t, int32_t& written) override {
    written = 0;
    return 1;
  }
  int32_t IsUsable() override { return 1; }
  std::string handler;
};

// The provider counterpart of GNamedChannel, with the same use of the handler name.
class GNamedProvider : public GPrinterDataBase {
 public:
  explicit GNamedProvider(std::string handler)
      : GPrinterDataBase(0, 0, RWWString()), handler(std::move(handler)) {}
  int HasModelName() const override { return 0; }
  int UpdateDeviceConfiguration(GConfiguration*, int32_t) override { return 0; }
  std::string handler;
};

// A handler with a given mask that records what it was asked and can decline.
class GRecordingHandler : public GPortHandler {
 public:
  GRecordingHandler(uint32_t mask, bool declines = false, bool supports = true)
      : mask_(mask), declines_(declines), supports_(supports) {}

  GJobChannel* OpenChannel(void* context, const RWCString& name, uint32_t,
                           const RWWString& portName) override {
    // The request is noted before the decision to decline, so a handler that returns null still
    // shows up as asked.
    asked.push_back(name.str());
    lastContext = context;
    // Null tells the registry to go on to the next handler. A channel that is returned belongs to
    // the caller of OpenChannel, which is why the tests hold it in a unique_ptr.
    return declines_ ? nullptr : new GNamedChannel(portName, name.str());
  }
  GPrinterDataBase* OpenProvider(void* context, const RWCString& name, uint32_t,
                                 const void* extra) override {
    asked.push_back(name.str());
    lastContext = context;
    lastExtra = extra;
    return declines_ ? nullptr : new GNamedProvider(name.str());
  }
  uint32_t GetCapabilityMask() const override { return mask_; }
  int32_t Supports(uint32_t mask) const override {
    // With supports_ false the answer is no whatever the mask says, which models a handler that is
    // registered but cannot serve at present.
    return supports_ && GPortHandler::Supports(mask);
  }

  std::vector<std::string> asked;
  void* lastContext = nullptr;
  const void* lastExtra = nullptr;

 private:
  uint32_t mask_;
  bool declines_;
  bool supports_;
};

// Each test registers on its own registry-wide names and removes them again.
class GPortRegistryTest : public ::testing::Test {
 protected:
  // Runs after the test body, when the handlers declared there are already destroyed. Removal
  // therefore goes by name, and nothing may call a handler between those two points.
  ~GPortRegistryTest() override {
    for (const char* name : names_) registry_.Unregister(name);
  }
  int32_t Register(GPortHandler* handler, const char* name) {
    // Keeps only the pointer, so the name must outlive the fixture; the tests pass string
    // literals. The name is noted even if registration is refused, since removing an unknown name
    // does no harm.
    names_.push_back(name);
    return registry_.Register(handler, name);
  }

  GPortRegistry registry_;
  std::vector<const char*> names_;
};

TEST_F(GPortRegistryTest, OpenChannelAsksMatchingHandlersInOrder) {
  // The four handlers cover one outcome each for mask 0x2: asked but declining, lacking the bit,
  // serving, and never reached.
  GRecordingHandler declines(0x3, true);
  GRecordingHandler narrow(0x1);
  GRecordingHandler serves(0x3);
  GRecordingHandler later(0x3);
  ASSERT_EQ(Register(&declines, "declines"), 0);
  ASSERT_EQ(Register(&narrow, "narrow"), 0);
  ASSERT_EQ(Register(&serves, "serves"), 0);
  ASSERT_EQ(Register(&later, "later"), 0);

  int context = 0;
  std::unique_ptr<GJobChannel> channel(registry_.OpenChannel(&context, u"LPT1:", 0x2));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(static_cast<GNamedChannel*>(channel.get())->handler, "serves");
  EXPECT_EQ(channel->GetPortName(), RWWString(u"LPT1:"));
  EXPECT_EQ(declines.asked, std::vector<std::string>{"declines"});
  EXPECT_TRUE(narrow.asked.empty()) << "mask 0x2 is not in 0x1";
  EXPECT_TRUE(later.asked.empty()) << "the first channel wins";
  EXPECT_EQ(serves.lastContext, &context);

  // A mask of 0 asks for no particular bit, so every channel handler matches. The first one
  // declines again and the second, which mask 0x2 had passed over, now serves.
  std::unique_ptr<GJobChannel> any(registry_.OpenChannel(nullptr, u"x", 0));
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(static_cast<GNamedChannel*>(any.get())->handler, "narrow");
  EXPECT_EQ(registry_.OpenChannel(nullptr, u"x", 0x4), nullptr);
}

TEST_F(GPortRegistryTest, HandlerWithBothKindsIsInBothLists) {
  // The mask has low bits and bit 0x10000, so this one handler must be found by OpenChannel and by
  // OpenProvider.
  GRecordingHandler both(0x10003);
  ASSERT_EQ(Register(&both, "both"), 0);
  const RWWString port(u"\\\\server\\queue");
  std::unique_ptr<GJobChannel> channel(registry_.OpenChannel(nullptr, port, 0x1));
  EXPECT_NE(channel, nullptr);
  std::unique_ptr<GPrinterDataBase> provider(registry_.OpenProvider(nullptr, &port, 0x10000));
  ASSERT_NE(provider, nullptr);
  // The provider path passes its extra argument on as the same pointer, not as a copy.
  EXPECT_EQ(both.lastExtra, &port);
  EXPECT_EQ(registry_.CountHandlers(0x1), 1);
  EXPECT_EQ(registry_.CountHandlers(0x10000), 1);

  // One call by name has to clear both lists; an entry left behind in either would still open
  // something below.
  EXPECT_EQ(registry_.Unregister("both"), 0);
  EXPECT_EQ(registry_.OpenChannel(nullptr, port, 0x1), nullptr);
  EXPECT_EQ(registry_.OpenProvider(nullptr, &port, 0x10000), nullptr);
  EXPECT_EQ(registry_.FindHandler("both"), nullptr);
  EXPECT_EQ(registry_.Unregister("both"), 0) << "unknown names are ignored";
}

TEST_F(GPortRegistryTest, CountHandlersAsksSupports) {
  GRecordingHandler channel(0x3);
  GRecordingHandler agentPresent(0x10000);
  // Has the same mask as agentPresent but answers no in Supports, so a count based on masks alone
  // would give 2 for 0x10000.
  GRecordingHandler agentAbsent(0x10000, false, false);
  GRecordingHandler neither(0);
  Register(&channel, "channel");
  Register(&agentPresent, "present");
  Register(&agentAbsent, "absent");
  EXPECT_EQ(Register(&neither, "neither"), 0) << "accepted, listed nowhere";

  // Unlike OpenChannel, where 0 matches any handler, counting with mask 0 finds none.
  EXPECT_EQ(registry_.CountHandlers(0), 0);
  EXPECT_EQ(registry_.CountHandlers(0x10000), 1);
  EXPECT_EQ(registry_.CountHandlers(0x2), 1);
  // One handler has 0x2 and another 0x10000, but a single handler must hold all the requested bits
  // to be counted.
  EXPECT_EQ(registry_.CountHandlers(0x10002), 0) << "no handler has both bits";
  // Register returned 0 for this handler, yet it cannot be looked up, because a mask of 0 places
  // it in neither list.
  EXPECT_EQ(registry_.FindHandler("neither"), nullptr);
}

TEST_F(GPortRegistryTest, OpenProviderSkipsHandlersThatCannotServe) {
  GRecordingHandler absent(0x10000, false, false);
  GRecordingHandler present(0x10000);
  Register(&absent, "absent");
  Register(&present, "present");
  const RWWString port(u"LPT1:");
  std::unique_ptr<GPrinterDataBase> provider(registry_.OpenProvider(nullptr, &port, 0x10000));
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(static_cast<GNamedProvider*>(provider.get())->handler, "present");
  // The absent handler comes first and its mask fits, so an empty record shows that Supports is
  // consulted before OpenProvider is called.
  EXPECT_TRUE(absent.asked.empty()) << "Supports answered no";
}

TEST_F(GPortRegistryTest, NamesAreExactAndUnique) {
  GRecordingHandler first(0x1);
  GRecordingHandler second(0x10000);
  GRecordingHandler lower(0x1);
  ASSERT_EQ(Register(&first, "Basic Spooler"), 0);
  // Calls the registry directly so that the refused duplicate does not add the name to names_ a
  // second time.
  EXPECT_EQ(registry_.Register(&second, "Basic Spooler"), 1) << "name taken in the other list";
  ASSERT_EQ(Register(&lower, "basic spooler"), 0) << "letter case makes another name";
  EXPECT_EQ(registry_.FindHandler("Basic Spooler"), &first);
  EXPECT_EQ(registry_.FindHandler("basic spooler"), &lower);
  EXPECT_EQ(registry_.Register(nullptr, "null"), 1);
}

// Kinds 3 and 4 need the three letters in any case, one digit and at most a colon after it. Kind 1
// needs exactly "file:" in any case, and kind 5 only needs two leading backslashes. Everything
// else, the empty name included, is kind 2.
TEST(GPortRegistryKindTest, ClassifiesPortNames) {
  struct Case {
    const char* edge;
    const char16_t* name;
    int32_t kind;
  };
  const Case cases[] = {
      {"parallel, upper case", u"LPT1", 3},  {"parallel with colon", u"lpt1:", 3},
      {"serial, mixed case", u"Com9", 4},    {"serial with colon", u"COM2:", 4},
      {"two digits", u"lpt10", 2},           {"no digit", u"lpt", 2},
      {"letter for digit", u"lptx", 2},      {"other character for colon", u"lpt1;", 2},
      {"file, upper case", u"FILE:", 1},     {"file, lower case", u"file:", 1},
      {"file with more", u"file:x", 2},      {"file without colon", u"FILE", 2},
      {"UNC path", u"\\\\server\\queue", 5}, {"two backslashes alone", u"\\\\", 5},
      {"one backslash", u"\\server", 2},     {"empty", u"", 2},
      {"network port name", u"Ne00:", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(GPortRegistry::GetPortKind(RWWString(c.name)), c.kind);
  }
}

TEST(GPortHandlerTest, SupportsPersistenceAndIdentity) {
  GRecordingHandler handler(0x10003);
  EXPECT_TRUE(handler.Supports(0));
  // Both bits of 0x10001 are contained in 0x10003, and a mask of 0 is contained in any mask.
  EXPECT_TRUE(handler.Supports(0x10001));
  EXPECT_FALSE(handler.Supports(0x4));
  EXPECT_TRUE(handler.IsKindOf(ClassId::GPortHandler));
  EXPECT_TRUE(handler.IsKindOf(ClassId::GObjectBase));

  GRecordingHandler other(0x10003);
  EXPECT_TRUE(handler.IsSame(handler));
  // The two handlers have equal masks and still differ: a handler is the same only as itself.
  EXPECT_FALSE(handler.IsSame(other));

  handler.SetId(31);
  unsigned char buffer[64] = {};
  GStreamWriter writer(buffer, sizeof(buffer), kStreamPortable);
  handler.saveGuts(*writer.GetStream());
  EXPECT_EQ(writer.GetPosition(), handler.binaryStoreSize());
  EXPECT_EQ(handler.binaryStoreSize(), GObjectBase().binaryStoreSize() + 4);
  // The reader gets just the bytes that were written, not the whole 64-byte buffer, so reading too
  // far would make the stream fail.
  GStreamReader reader(buffer, writer.GetPosition(), kStreamPortable);
  other.restoreGuts(*reader.GetStream());
  EXPECT_TRUE(reader.GetStream()->good());
  EXPECT_EQ(other.GetId(), 31);
}

}  // namespace
