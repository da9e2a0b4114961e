// The printer device's call order (CheckCallState against the state table),
// the failure values of refused calls, the map from internal codes to engine
// errors, and the document and page commands as the printer object receives
// them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ddi/DdiPrinter.h"
#include "graphics/GDocumentCommandBase.h"
#include "tests/core/device/RecordingPeripheral.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

using D = GNTPrinterDevice;

// A device built directly, whose states a test sets at will.
class StateDevice : public GNTPrinterDevice {
 public:
  // The first argument, the printer handle, is null, so tests run on names alone. The port name
  // given here comes back later as the output name of a document started without one.
  StateDevice() : GNTPrinterDevice(nullptr, u"Printer", u"Model", u"LPT1:") {}

  // The field order is the column order of the kCallCases rows, which are positional brace lists,
  // so reordering the fields would silently change what each row means. The fields are plain
  // integers so that a row can hold the raw state numbers; job 4, for instance, is kJobInDocument
  // and job 3 the failed state.
  struct State {
    int32_t job;
    int32_t surface;
    int32_t pageAllowed;
    int32_t inPage;
    int32_t inBanding;
    // Used as a flag: 0 means no document start is waiting, and other values make Set record one.
    int32_t pending;
  };
  // Puts a state straight into the device instead of reaching it through StartDoc or StartPage.
  // All six values are written on each call, so one device can go through several states without a
  // flag from an earlier one leaking into the next.
  void Set(const State& s) {
    SetJobState(s.job);
    SetSurfaceState(s.surface);
    SetPageAllowed(s.pageAllowed);
    SetPageStarted(s.inPage);
    SetInBanding(s.inBanding);
    // The pending start is stored with a document and an output name, so there is no plain number
    // to set. The two strings are only placeholders, and the else branch is needed to drop a start
    // left by an earlier Set.
    if (s.pending != 0) {
      SetDocumentPending(u"doc", u"port");
    } else {
      ClearDocumentPending();
    }
  }
  using GNTPrinterDevice::SetInBanding;
  using GNTPrinterDevice::SetPageAllowed;
  using GNTPrinterDevice::SetSurfaceState;
};

// One row of the table. The code is a plain integer so that a row can pass one that is no
// operation, such as 42. The expected answer is 0 when the call may go on, 401 when the state
// refuses it and 403 when the job has already failed.
struct CallCase {
  const char* name;
  StateDevice::State state;
  int32_t code;
  int32_t expected;
};

// J S allowed inPage banding pending
constexpr CallCase kCallCases[] = {
    // Always allowed outside the failed state.
    {"enable in any state", {0, 0, 0, 0, 0, 0}, D::kOpEnablePdev, 0},
    {"realize brush outside a page", {2, 1, 0, 0, 0, 0}, D::kOpRealizeBrush, 0},
    {"unknown code", {4, 2, 1, 1, 0, 0}, 42, 401},
    // 5: J = 2, S = 0.
    {"complete after enable", {2, 0, 0, 0, 0, 0}, D::kOpCompletePdev, 0},
    {"complete twice", {2, 1, 0, 0, 0, 0}, D::kOpCompletePdev, 401},
    // 6: J = 2, S 0 or 1.
    {"disable completed PDEV", {2, 1, 0, 0, 0, 0}, D::kOpDisablePdev, 0},
    {"disable PDEV with a surface", {2, 2, 0, 0, 0, 0}, D::kOpDisablePdev, 401},
    {"disable PDEV in a document", {4, 1, 0, 0, 0, 0}, D::kOpDisablePdev, 401},
    // 7 and 8.
    {"reset new completed", {2, 1, 0, 0, 0, 0}, D::kOpResetNewPdev, 0},
    {"reset new uncompleted", {2, 0, 0, 0, 0, 0}, D::kOpResetNewPdev, 401},
    {"reset old between pages", {4, 2, 1, 0, 0, 0}, D::kOpResetOldPdev, 0},
    {"reset old inside a page", {4, 2, 0, 1, 0, 0}, D::kOpResetOldPdev, 401},
    {"reset old while banding", {4, 2, 1, 0, 1, 0}, D::kOpResetOldPdev, 401},
    {"reset old before a document", {2, 1, 0, 0, 0, 0}, D::kOpResetOldPdev, 0},
    // 9: S = 1 and J 2 or 4.
    {"enable surface", {2, 1, 0, 0, 0, 0}, D::kOpEnableSurface, 0},
    {"enable surface after reset", {4, 1, 1, 0, 0, 0}, D::kOpEnableSurface, 0},
    {"enable surface twice", {2, 2, 0, 0, 0, 0}, D::kOpEnableSurface, 401},
    // 10: S = 2 and J 1 or 2.
    {"disable handed-over surface", {1, 2, 0, 0, 0, 0}, D::kOpDisableSurface, 0},
    {"disable surface in a document", {4, 2, 1, 0, 0, 0}, D::kOpDisableSurface, 401},
    // 11.
    {"start document", {2, 2, 0, 0, 0, 0}, D::kOpStartDoc, 0},
    {"start document without surface", {2, 1, 0, 0, 0, 0}, D::kOpStartDoc, 401},
    {"start document again, no page open", {4, 2, 0, 0, 0, 0}, D::kOpStartDoc, 0},
    {"start document again between pages", {4, 2, 1, 0, 0, 0}, D::kOpStartDoc, 401},
    {"start document inside a page", {4, 2, 0, 1, 0, 0}, D::kOpStartDoc, 401},
    // 12.
    {"end document between pages", {4, 2, 1, 0, 0, 0}, D::kOpEndDoc, 0},
    {"end document inside a page", {4, 2, 0, 1, 0, 0}, D::kOpEndDoc, 401},
    {"end document with a pending start", {4, 2, 0, 0, 0, 1}, D::kOpEndDoc, 0},
    {"end document without a document", {2, 2, 1, 0, 0, 0}, D::kOpEndDoc, 401},
    // 13.
    {"start page before a document", {2, 2, 1, 0, 0, 0}, D::kOpStartPage, 401},
    {"start page", {4, 2, 1, 0, 0, 0}, D::kOpStartPage, 0},
    {"start page inside a page", {4, 2, 0, 1, 0, 0}, D::kOpStartPage, 401},
    // 14.
    {"send page", {4, 2, 0, 1, 0, 0}, D::kOpSendPage, 0},
    {"send page while banding", {4, 2, 0, 1, 1, 0}, D::kOpSendPage, 401},
    {"send page outside a page", {4, 2, 1, 0, 0, 0}, D::kOpSendPage, 401},
    // 15 and 16.
    {"start banding in a page", {4, 2, 0, 1, 0, 0}, D::kOpStartBanding, 0},
    {"start banding between pages", {4, 2, 1, 0, 0, 0}, D::kOpStartBanding, 0},
    {"start banding twice", {4, 2, 0, 1, 1, 0}, D::kOpStartBanding, 401},
    {"next band", {4, 2, 0, 1, 1, 0}, D::kOpNextBand, 0},
    {"next band without banding", {4, 2, 0, 1, 0, 0}, D::kOpNextBand, 401},
    // 17.
    {"escape in a document", {4, 2, 1, 0, 0, 0}, D::kOpEscape, 0},
    {"escape after completion", {2, 1, 0, 0, 0, 0}, D::kOpEscape, 0},
    {"escape before completion", {2, 0, 0, 0, 0, 0}, D::kOpEscape, 401},
    {"escape not enabled", {0, 2, 0, 0, 0, 0}, D::kOpEscape, 401},
    // 19.
    {"draw in a page", {4, 2, 0, 1, 0, 0}, D::kOpDraw, 0},
    {"draw between pages", {4, 2, 1, 0, 0, 0}, D::kOpDraw, 401},
    // The failed state: only the closing calls pass.
    {"failed: disable PDEV", {3, 1, 0, 0, 0, 0}, D::kOpDisablePdev, 0},
    {"failed: disable surface", {3, 2, 0, 0, 0, 0}, D::kOpDisableSurface, 0},
    {"failed: end document", {3, 2, 0, 0, 0, 0}, D::kOpEndDoc, 0},
    {"failed: send page", {3, 2, 0, 0, 0, 0}, D::kOpSendPage, 0},
    {"failed: start page", {3, 2, 1, 0, 0, 0}, D::kOpStartPage, 403},
    {"failed: draw", {3, 2, 0, 1, 0, 0}, D::kOpDraw, 403},
    {"failed: enable PDEV", {3, 2, 0, 0, 0, 0}, D::kOpEnablePdev, 403},
    {"failed: realize brush", {3, 2, 0, 1, 0, 0}, D::kOpRealizeBrush, 403},
};

// Holds nothing shared: each row runs as a test of its own with a new device, so rows can be added
// or moved freely.
class CallOrder : public ::testing::TestWithParam<CallCase> {};

// Asks only for the decision and runs no operation. For example {4, 2, 0, 1, 0, 0} allows
// kOpSendPage and gives 0, while the same state with inBanding at 1 gives 401.
TEST_P(CallOrder, FollowsTheStateTable) {
  StateDevice device;
  device.Set(GetParam().state);
  EXPECT_EQ(device.CheckCallState(GetParam().code), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique. "failed: draw" becomes "failed__draw", so two rows whose names differ only in
// punctuation or spaces would clash.
INSTANTIATE_TEST_SUITE_P(Table, CallOrder, ::testing::ValuesIn(kCallCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast matters because std::isalnum is undefined for a negative value, which a plain char
    // may hold.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// Each operation in a state that refuses it answers its failure value and
// leaves the engine's last error as it was.
TEST(RefusedCalls, AnswerTheirFailureValueAndSetNoError) {
  // One device serves all the refusals below, which works because Set rewrites the whole state
  // before each of them.
  StateDevice device;
  // Any value other than 0 that the calls would not set themselves will do: it exposes both a call
  // that sets an error and one that clears it.
  constexpr ULONG kSentinel = 0x5EED;
  // Sets the state, plants the sentinel, makes the call and checks that the sentinel survived. The
  // call's result is handed back so that each line below can compare it with the failure value of
  // its own operation.
  auto refusedWith = [&](const StateDevice::State& state, auto call) {
    device.Set(state);
    EngSetLastError(kSentinel);
    const auto result = call();
    EXPECT_EQ(EngGetLastError(), kSentinel);
    return result;
  };
  const StateDevice::State notEnabled{0, 0, 0, 0, 0, 0};
  // Page allowed and in page are both set, so that only the failed job state can be the reason for
  // a refusal.
  const StateDevice::State failed{3, 2, 1, 1, 0, 0};
  // Starts at 7 because a NextBand that runs out of bands writes -1. An unchanged 7 shows that the
  // refused banding calls did not touch the caller's point.
  POINTL origin{7, 7};
  GDIINFO gdi{};
  DEVINFO dev{};

  // Needs the failed state: the table lets kOpEnablePdev pass even in job state 0, so notEnabled
  // would not refuse it. The same holds for RealizeBrush further down.
  EXPECT_EQ(refusedWith(failed,
                        [&] {
                          return device.EnablePDEV(nullptr, nullptr, nullptr, 0, nullptr,
                                                   sizeof gdi, &gdi, sizeof dev, &dev, nullptr,
                                                   nullptr, nullptr);
                        }),
            0);
  EXPECT_EQ(refusedWith(notEnabled, [&] { return device.EnableSurface(); }), nullptr);
  EXPECT_EQ(refusedWith(notEnabled, [&] { return device.StartDoc(nullptr, 1); }), FALSE);
  EXPECT_EQ(refusedWith(notEnabled, [&] { return device.StartPage(nullptr); }), FALSE);
  EXPECT_EQ(refusedWith(notEnabled, [&] { return device.SendPage(); }), FALSE);
  EXPECT_EQ(refusedWith(notEnabled, [&] { return device.EndDoc(0); }), FALSE);
  // Inside a page without an abort the document cannot end: not a success.
  EXPECT_EQ(refusedWith({4, 2, 0, 1, 0, 0}, [&] { return device.EndDoc(0); }), FALSE);
  // The refused EndDoc must leave the document open, so that the page can still be sent and the
  // document ended afterwards.
  EXPECT_EQ(device.GetJobState(), D::kJobInDocument);
  EXPECT_EQ(refusedWith(notEnabled, [&] { return device.StartBanding(&origin); }), FALSE);
  EXPECT_EQ(refusedWith(notEnabled, [&] { return device.NextBand(&origin); }), FALSE);
  EXPECT_EQ(origin.x, 7);
  EXPECT_EQ(refusedWith(failed,
                        [&] { return device.RealizeBrush(nullptr, nullptr, nullptr, nullptr, 0); }),
            FALSE);
  // Refused PDEV completion and disabling change nothing.
  device.Set({4, 2, 1, 0, 0, 0});
  // Job state 4 refuses all three calls, since completing and disabling a PDEV need job state 2
  // and disabling a surface needs 1 or 2. No result is checked here, so the unchanged job and
  // surface states are the evidence.
  device.CompletePDEV(nullptr);
  device.DisablePDEV();
  device.DisableSurface();
  EXPECT_EQ(device.GetJobState(), D::kJobInDocument);
  EXPECT_EQ(device.GetSurfaceState(), D::kSurfaceEnabled);
}

// --- The error map ---------------------------------------------------------------

struct ErrorCase {
  // The low 16 bits pick the error: 0x70002 & 0xFFFF is 2, so it maps to 112 just as plain 2 does.
  int32_t code;
  ULONG error;
};
// 31 is the fallback, as the unknown code 999 shows. The document tests below rely on the rows for
// 2, 7 and 403 under the names ERROR_DISK_FULL, ERROR_INVALID_PARAMETER and
// ERROR_INVALID_PRINTER_STATE.
constexpr ErrorCase kErrorCases[] = {
    {2, 112},
    {3, 8},
    {4, 1223},
    {5, 1223},
    {7, 87},
    {8, 55},
    {101, 14},
    {102, 1001},
    {103, 1450},
    {403, 1906},
    {401, 31},
    {1, 31},
    {6, 31},
    {999, 31},
    // Only the low 16 bits select.
    {0x10000 | 403, 1906},
    {0x70002, 112},
};

TEST(EngineErrors, MapInternalCodes) {
  for (const ErrorCase& c : kErrorCases) {
    // Neighbouring rows can share an error, as 4 and 5 share 1223, so without this reset a call
    // that set nothing could pass on the value of the row before.
    EngSetLastError(0);
    GNTPrinterDevice::SetEngineError(c.code);
    EXPECT_EQ(EngGetLastError(), c.error) << "code " << c.code;
    EXPECT_EQ(GNTPrinterDevice::EngineErrorFor(c.code), c.error) << "code " << c.code;
  }
}

// Zero is success and must not wipe out an error recorded earlier. The test for zero applies to
// the low 16 bits, so 0x10000 counts as success too although it is not zero itself.
TEST(EngineErrors, CodeZeroLeavesTheLastError) {
  EngSetLastError(1234);
  GNTPrinterDevice::SetEngineError(0);
  EXPECT_EQ(EngGetLastError(), 1234u);
  GNTPrinterDevice::SetEngineError(0x10000);  // low 16 bits 0
  EXPECT_EQ(EngGetLastError(), 1234u);
}

// --- Documents and pages reaching the printer object --------------------------------

class DocumentFlow : public ::testing::Test {
 protected:
  // Each test gets a new device and a new recorder. The recorder is handed over by SetPrinter and
  // must not be deleted here; printer_ is kept only to script its answers and read what it
  // received.
  void SetUp() override {
    printer_ = new RecordingPeripheral;
    device_.SetPrinter(printer_);
    // As after EnableSurface: enabled, with a surface, no page allowed yet.
    device_.Set({D::kJobEnabled, D::kSurfaceEnabled, 0, 0, 0, 0});
  }
  // Reduces the recorded calls to their operation names in order. Comparing the whole list catches
  // a missing, an extra or a misplaced command at once.
  std::vector<std::string> Played() const {
    std::vector<std::string> names;
    for (const auto& call : printer_->commands) names.push_back(call.operation);
    return names;
  }

  StateDevice device_;
  RecordingPeripheral* printer_ = nullptr;  // owned by the device
};

// StartDoc only notes the document, and the first StartPage plays PlayDocumentStart ahead of its
// own PlayPageStart. The second StartPage plays no document start, and it passes because SendPage
// allows a page again. A null name becomes "Untitled", and the output falls back to the device's
// port.
TEST_F(DocumentFlow, DocumentStartWaitsForTheFirstPage) {
  ASSERT_TRUE(device_.StartDoc(nullptr, 17));
  EXPECT_EQ(device_.GetDocumentName(), RWWString(u"Untitled"));
  EXPECT_EQ(device_.GetOutputName(), RWWString(u"LPT1:"));
  EXPECT_EQ(device_.GetJobId(), 17u);
  EXPECT_TRUE(Played().empty());

  ASSERT_TRUE(device_.StartPage(nullptr));
  ASSERT_TRUE(device_.SendPage());
  ASSERT_TRUE(device_.StartPage(nullptr));
  ASSERT_TRUE(device_.SendPage());
  ASSERT_TRUE(device_.EndDoc(0));
  EXPECT_EQ(Played(),
            (std::vector<std::string>{"PlayDocumentStart", "PlayPageStart", "PlayPageEnd",
                                      "PlayPageStart", "PlayPageEnd", "PlayDocumentEnd"}));
  EXPECT_EQ(device_.GetJobState(), D::kJobEnabled);
  EXPECT_EQ(device_.IsPageAllowed(), 0);
  // The surface can go now.
  EXPECT_EQ(device_.CheckCallState(D::kOpDisableSurface), 0);
}

TEST_F(DocumentFlow, NamedDocumentKeepsItsName) {
  char16_t name[] = u"Report";
  ASSERT_TRUE(device_.StartDoc(name, 1));
  EXPECT_EQ(device_.GetDocumentName(), RWWString(u"Report"));
}

// The waiting start is dropped rather than played and followed at once by an end, so the printer
// sees no empty job. The call still succeeds and the pending mark is gone.
TEST_F(DocumentFlow, DocumentWithoutPagesPlaysNothing) {
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  EXPECT_TRUE(device_.EndDoc(0));
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(device_.GetJobState(), D::kJobEnabled);
  EXPECT_EQ(device_.IsDocumentPending(), 0);
}

// Without the abort flag EndDoc is refused inside a page. With it, the open page is closed first,
// so that PlayPageStart keeps its matching PlayPageEnd, and PlayJobAbort then takes the place of
// PlayDocumentEnd.
TEST_F(DocumentFlow, AbortInsideAPageEndsThePageThenAbortsTheJob) {
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  ASSERT_TRUE(device_.StartPage(nullptr));
  EXPECT_TRUE(device_.EndDoc(D::kEndDocAbort));
  EXPECT_EQ(Played(), (std::vector<std::string>{"PlayDocumentStart", "PlayPageStart", "PlayPageEnd",
                                                "PlayJobAbort"}));
  EXPECT_EQ(device_.IsInPage(), 0);
}

TEST_F(DocumentFlow, AbortBetweenBandsEndsThePageAndTheJob) {
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  ASSERT_TRUE(device_.StartPage(nullptr));
  POINTL origin{};
  ASSERT_TRUE(device_.StartBanding(&origin));
  EXPECT_TRUE(device_.EndDoc(D::kEndDocAbort));
  EXPECT_EQ(Played(), (std::vector<std::string>{"PlayDocumentStart", "PlayPageStart", "PlayPageEnd",
                                                "PlayJobAbort"}));
  // A banding flag left over from the abort would block a later document, because kOpSendPage is
  // refused while it is set.
  EXPECT_EQ(device_.IsInBanding(), 0);
  EXPECT_EQ(device_.GetJobState(), D::kJobEnabled);
}

TEST_F(DocumentFlow, PageBeforeDocumentIsRefusedAndPlaysNothing) {
  // The fixture starts with no page allowed. Allowing one leaves the missing document as the only
  // reason for the refusal.
  device_.SetPageAllowed(1);
  EXPECT_FALSE(device_.StartPage(nullptr));
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(device_.CheckCallState(D::kOpStartPage), 401);
}

TEST_F(DocumentFlow, FailedPageStartLeavesOnlyTheClosingCalls) {
  // The recorder answers PlayPageStart with 7, which the error map turns into
  // ERROR_INVALID_PARAMETER. The same status also moves the job to the failed state, where a
  // further page start gives 403.
  printer_->statusByOperation["PlayPageStart"] = 7;
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  EngSetLastError(0);
  EXPECT_FALSE(device_.StartPage(nullptr));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(device_.GetJobState(), D::kJobFailed);
  EXPECT_EQ(device_.CheckCallState(D::kOpStartPage), 403);

  // Forgets the commands of the failed start, so that the last check covers only SendPage and
  // EndDoc.
  printer_->commands.clear();
  // Sending the page plays nothing and reports the invalid printer state.
  EXPECT_FALSE(device_.SendPage());
  // The last error was ERROR_INVALID_PARAMETER until now, so the new value must come from
  // SendPage.
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PRINTER_STATE));
  // Ending the document passes and plays neither end nor abort.
  EXPECT_TRUE(device_.EndDoc(0));
  EXPECT_TRUE(Played().empty());
}

// EndDoc is the way out of the failed state: it brings the job back to enabled with no page
// allowed, as after EnableSurface. The second document then plays a full sequence with a document
// start of its own.
TEST_F(DocumentFlow, AFailedDocumentEndsAndTheNextOneStarts) {
  printer_->statusByOperation["PlayPageStart"] = 7;
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  EXPECT_FALSE(device_.StartPage(nullptr));
  EXPECT_TRUE(device_.EndDoc(0));
  EXPECT_EQ(device_.GetJobState(), D::kJobEnabled);
  EXPECT_EQ(device_.IsPageAllowed(), 0);

  // The scripted status stays in force until cleared, so the second document's page would fail
  // with 7 as well.
  printer_->statusByOperation.clear();
  printer_->commands.clear();
  char16_t name[] = u"Second";
  ASSERT_TRUE(device_.StartDoc(name, 2));
  ASSERT_TRUE(device_.StartPage(nullptr));
  ASSERT_TRUE(device_.SendPage());
  ASSERT_TRUE(device_.EndDoc(0));
  EXPECT_EQ(Played(), (std::vector<std::string>{"PlayDocumentStart", "PlayPageStart", "PlayPageEnd",
                                                "PlayDocumentEnd"}));
}

// The status applies to PlayDocumentEnd alone, so the page goes through and the failure shows only
// in EndDoc, where 2 becomes ERROR_DISK_FULL.
TEST_F(DocumentFlow, FailedDocumentEndReportsTheStatus) {
  printer_->statusByOperation["PlayDocumentEnd"] = 2;
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  ASSERT_TRUE(device_.StartPage(nullptr));
  ASSERT_TRUE(device_.SendPage());
  EngSetLastError(0);
  EXPECT_FALSE(device_.EndDoc(0));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_DISK_FULL));
}

// While banding is on, the page is finished by NextBand and a separate SendPage is refused. When
// no band is left, NextBand sends the page itself, sets the origin to (-1, -1) to tell the caller
// to stop, and allows the next page.
TEST_F(DocumentFlow, LastBandSendsThePage) {
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  ASSERT_TRUE(device_.StartPage(nullptr));
  POINTL origin{};
  ASSERT_TRUE(device_.StartBanding(&origin));
  EXPECT_EQ(device_.IsInBanding(), 1);
  EXPECT_EQ(device_.CheckCallState(D::kOpSendPage), 401);
  // A page that is not raster has no band to draw: the first NextBand ends
  // it.
  ASSERT_TRUE(device_.NextBand(&origin));
  EXPECT_EQ(origin.x, -1);
  EXPECT_EQ(origin.y, -1);
  EXPECT_EQ(device_.IsInBanding(), 0);
  EXPECT_EQ(Played().back(), "PlayPageEnd");
  EXPECT_EQ(device_.CheckCallState(D::kOpStartPage), 0);
}

// PlayPageEnd is played from within NextBand, so its status 2 has to come back as the result of
// the band call. Banding ends although the page failed, and the job is left in the failed state
// for EndDoc to clear.
TEST_F(DocumentFlow, FailedPageAfterTheLastBandFailsTheBand) {
  printer_->statusByOperation["PlayPageEnd"] = 2;
  ASSERT_TRUE(device_.StartDoc(nullptr, 1));
  ASSERT_TRUE(device_.StartPage(nullptr));
  POINTL origin{};
  ASSERT_TRUE(device_.StartBanding(&origin));
  EngSetLastError(0);
  EXPECT_FALSE(device_.NextBand(&origin));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_DISK_FULL));
  EXPECT_EQ(device_.GetJobState(), D::kJobFailed);
  EXPECT_EQ(device_.IsInBanding(), 0);
}

}  // namespace
