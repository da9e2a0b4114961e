// The driver server: reuse of the cached object for an equal printer without
// reading the model file again, the model file's parts, handles (new on each
// acquisition, unknown ones absent or refused with a status), failures,
// shutdown, memory release without a table lock held, and where the services
// object finds model files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/GDriverServer.h"
#include "device/GFatalError.h"
#include "device/GPeripheralComposite.h"
#include "device/GResourceMapping.h"
#include "device/GValueAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GDocumentCommandBase.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

RWWString Wide(const std::string& text) { return RWWString(RWUtf8ToUtf16(text)); }
std::string Narrow(const RWWString& text) { return RWUtf16ToUtf8(text.str()); }

// The parts of a model file a test can vary.
struct ModelParts {
  bool withFormMappings = false;
  // Replaces the tray mappings (84) when set; the file owns it.
  GObjectBase* trayMappings = nullptr;
};

// Writes a model file: device tree 353 holding the printer object 76,
// resource mappings 191 with one mapping (public 9, device value 3), tray
// mappings 84 and, when asked, form mappings 194.
void WriteModel(const fs::path& file, const ModelParts& parts = {}) {
  // The root lives on the stack while its parts come from new and are never deleted here, because
  // AddChild hands them to their parent. A part passed in through trayMappings follows the same
  // rule, so a caller must build a new one for each file.
  MPersistentComposite root;
  auto* tree = new GPeripheralComposite(353);
  tree->AddChild(new GPeripheralComposite(76));
  root.AddChild(tree);
  auto* mappings = new GResourceMappingList(191);
  // The reading test looks this entry up again: public code 9 must come back as device value 3.
  mappings->AddMapping(new GResourceMapping(1, 9, 3));
  root.AddChild(mappings);
  // Without a replacement the file still gets a tray list, empty but with ID 84, so the default
  // model has all the parts the tests load successfully.
  root.AddChild(parts.trayMappings != nullptr ? parts.trayMappings : new GResourceMappingList(84));
  if (parts.withFormMappings) {
    auto* forms = new GResourceMappingList(194);
    forms->AddMapping(new GResourceMapping(2, 16384, 50));
    root.AddChild(forms);
  }
  // Writing through a base pointer stores the object together with its class, so the reader can
  // rebuild the right type without knowing it beforehand.
  GStreamWriter writer(Wide(file.string()), kStreamBinary);
  *writer.GetStream() << static_cast<const RWCollectable*>(&root);
  writer.GetStream()->flush();
}

// `object` in the binary stream form with a document start as its last
// field, whose driver flag is set and followed by device handle 1.
void WriteWithDriverHandle(const fs::path& file, const GObjectBase& object) {
  // The buffer is exactly as large as the object claims to need. The position check below then
  // proves that claim, which matters because the patch counts back from the end of the buffer.
  std::vector<char> bytes(object.recursiveStoreSize());
  {
    // The writer works directly on the vector's memory, so the inner block ends its life before
    // the insert below, which may move that memory.
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamBinary);
    *writer.GetStream() << static_cast<const RWCollectable*>(&object);
    writer.GetStream()->flush();
    // A fatal assertion in a helper leaves only the helper. On a size mismatch no file is written,
    // and the calling test carries on, already marked as failed.
    ASSERT_EQ(writer.GetPosition(), bytes.size());
  }
  // The stream ends with a four-byte flag, least significant byte first, so setting the byte at
  // size - 4 makes its value 1. This holds only if the document start was stored last.
  bytes[bytes.size() - 4] = 1;  // the driver flag
  // The handle goes after the flag in the same byte order: 1, 0, 0, 0 reads as 1.
  bytes.insert(bytes.end(), {1, 0, 0, 0});
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns a new identifier that the caller passes on to the server. An acquisition deletes it
// whether it succeeds or fails, so each acquisition needs its own, and it must not be touched
// afterwards. The defaults describe one fixed printer, so two plain Printer() calls give equal
// identifiers.
TestIdentifier* Printer(const char16_t* name = u"Printer A", const char16_t* model = u"Model X",
                        const char16_t* port = u"LPT1:", uint32_t handle = 7,
                        ContextLog* log = nullptr) {
  return new TestIdentifier(handle, name, model, port, log);
}

// A test's own server, services object, settings root and model directory
// (ZR_MODEL_DIR) holding "Model X.zrm".
class GDriverServerTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so the temporary directory already exists when
  // the default model is written into it.
  GDriverServerTest() { WriteModel(ModelFile()); }

  fs::path ModelFile(const char* model = "Model X") const {
    return models_.Path() / (std::string(model) + ".zrm");
  }

  // Declaration order matters from here on. The log comes first and so is destroyed last, because
  // the services object and the driver objects report to it until they are gone.
  ContextLog log_;
  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory models_;
  // This must follow models_, whose path it reads during initialisation.
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", models_.Path().c_str()};
  ScopedTestServices services_{&log_};
  // Being last, the server is destroyed first, while the services object, the environment and the
  // log it may still need are in place.
  std::unique_ptr<GDriverServer> server_ = std::make_unique<GDriverServer>();
};

TEST_F(GDriverServerTest, ReleasedObjectIsReusedForTheSamePrinterWithoutReadingTheModelAgain) {
  uint32_t first = 0;
  GUIDriverContext* object =
      server_->AcquireDriverObject(Printer(u"Printer A", u"Model X", u"LPT1:", 7, &log_), &first);
  // Only this first identifier is given the log, so the deletion count below concerns it alone.
  ASSERT_NE(object, nullptr);
  EXPECT_NE(first, 0u);
  // The identifier is already gone although the object made from it is in use, so the server takes
  // ownership during the call and not at release.
  EXPECT_EQ(log_.identifiersDeleted, 1);
  EXPECT_EQ(server_->FindDriverObject(first), object);
  uint32_t found = 0;
  EXPECT_EQ(server_->FindDriverObjectHandle(&found, object), 1);
  EXPECT_EQ(found, first);

  // Only the first acquisition may read the model.
  fs::remove(ModelFile());
  // Release ends the job and drops the handle from the table but keeps the object in the cache.
  // That is why the lookup fails while the destroyed count stays 0.
  EXPECT_EQ(server_->ReleaseDriverObject(first), 0);
  EXPECT_EQ(log_.jobReleases, 1);
  EXPECT_EQ(server_->FindDriverObject(first), nullptr);
  EXPECT_EQ(log_.destroyed, 0);

  uint32_t second = 0;
  // The model file no longer exists, so this can succeed only from the cache. The same pointer
  // comes back under a new handle, and the old handle does not become valid again.
  EXPECT_EQ(server_->AcquireDriverObject(Printer(), &second), object);
  EXPECT_NE(second, first);
  EXPECT_EQ(log_.created, 1);
  // A reused object is reset before it is handed out again; the creation count stays at 1 for both
  // acquisitions.
  EXPECT_EQ(log_.resets, 1);
  EXPECT_EQ(server_->FindDriverObject(second), object);
  EXPECT_EQ(server_->ReleaseDriverObject(second), 0);
}

TEST_F(GDriverServerTest, ModelFileGivesTheDeviceTreeAndTheThreeMappingLists) {
  uint32_t handle = 0;
  GUIDriverContext* object = server_->AcquireDriverObject(Printer(), &handle);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->GetPrinter(), nullptr);
  // GetPrinter gives the root of the stored device tree, which has ID 353, and not its child 76.
  EXPECT_EQ(object->GetPrinter()->GetId(), 353);
  EXPECT_NE(object->GetDevicePeripheral(), nullptr);
  int16_t device = 0;
  EXPECT_EQ(object->PublicToDeviceCode(9, &device), 1);
  EXPECT_EQ(device, 3);
  ASSERT_NE(object->GetTrayMappings(), nullptr);
  EXPECT_EQ(object->GetTrayMappings()->GetId(), 84);
  // No form mappings in the file: an empty list with their ID.
  ASSERT_NE(object->GetFormMappings(), nullptr);
  EXPECT_EQ(object->GetFormMappings()->GetId(), 194);
  EXPECT_EQ(object->GetFormMappings()->Entries(), 0u);
  server_->ReleaseDriverObject(handle);

  // Printer B with Model Y equals nothing in the cache, so this acquisition has to read the new
  // file, the one with form mappings.
  WriteModel(ModelFile("Model Y"), {true, nullptr});
  GUIDriverContext* other =
      server_->AcquireDriverObject(Printer(u"Printer B", u"Model Y"), &handle);
  ASSERT_NE(other, nullptr);
  // 16384 is the public code of the mapping written to list 194, so a result of 1 shows that the
  // stored list was used and not an empty substitute.
  EXPECT_EQ(other->FindFormMapping(16384), 1);
  server_->ReleaseDriverObject(handle);
}

// A document command in a model file (the root itself, or a child no mapping
// uses) fails the load before the command is restored: its stored driver
// handle once made the restore build the process's server, whose constructor
// freed the server this test made.
TEST_F(GDriverServerTest, AModelHoldingACommandIsRefused) {
  // The command is given ID 353, the same ID as a device tree, so an ID check alone would not tell
  // the two apart.
  WriteWithDriverHandle(ModelFile("Model C"), GDocumentStart(u"doc", u"LPT1:", nullptr, 353));
  MPersistentComposite root;
  auto* tree = new GPeripheralComposite(353);
  tree->AddChild(new GPeripheralComposite(76));
  root.AddChild(tree);
  // The remaining parts match a model that loads, which leaves the extra command as the difference
  // under test.
  root.AddChild(new GResourceMappingList(191));
  root.AddChild(new GResourceMappingList(84));
  // It has to be the last child: WriteWithDriverHandle patches the end of the stream, and only
  // there does the command's own last field lie.
  root.AddChild(new GDocumentStart(u"doc", u"LPT1:", nullptr, 999));
  WriteWithDriverHandle(ModelFile("Model D"), root);

  for (const char16_t* model : {u"Model C", u"Model D"}) {
    uint32_t handle = 0;
    EXPECT_EQ(server_->AcquireDriverObject(Printer(u"Printer C", model), &handle), nullptr);
    EXPECT_EQ(handle, 0u);
  }
  // Whatever a refused load may have created must have been destroyed again, so the counts agree
  // without fixing how far the load got.
  EXPECT_EQ(log_.created, log_.destroyed);
  // The test's server is intact and still serves a sound model.
  uint32_t handle = 0;
  ASSERT_NE(server_->AcquireDriverObject(Printer(), &handle), nullptr);
  EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
}

TEST_F(GDriverServerTest, OnlyAnEqualIdentifierReusesTheCachedObject) {
  struct Case {
    const char* edge;
    TestIdentifier* identifier;
  };
  // Each case differs from the default printer in one field. The identifiers are made up front,
  // and each is used for a single acquisition, which deletes it.
  const std::vector<Case> cases = {
      {"another printer handle", Printer(u"Printer A", u"Model X", u"LPT1:", 8)},
      {"another printer name", Printer(u"Printer B")},
      {"another port", Printer(u"Printer A", u"Model X", u"LPT2:")},
      {"another model", Printer(u"Printer A", u"Model Y")},
  };
  // The last case needs this file; without it that acquisition would fail for lack of a model and
  // say nothing about the comparison.
  WriteModel(ModelFile("Model Y"));
  uint32_t handle = 0;
  GUIDriverContext* cached = server_->AcquireDriverObject(Printer(), &handle);
  server_->ReleaseDriverObject(handle);
  for (const Case& c : cases) {
    // Worked through for the first case: created is 1, the acquisition raises it to 2, and
    // destroyed is still 0, which is created - 1. The release then puts the new object in the
    // cache and deletes the old one, so destroyed becomes 1.
    const int created = log_.created;
    GUIDriverContext* object = server_->AcquireDriverObject(c.identifier, &handle);
    ASSERT_NE(object, nullptr) << c.edge;
    // The cached object is still alive here, so a different address really means a different
    // object and not reused memory.
    EXPECT_NE(object, cached) << c.edge;
    EXPECT_EQ(log_.created, created + 1) << c.edge;
    // The first printer's object stays cached until the next release.
    EXPECT_EQ(log_.destroyed, created - 1) << c.edge;
    server_->ReleaseDriverObject(handle);
    EXPECT_EQ(log_.destroyed, created) << c.edge;
    // The object just released is now the cached one, and the next case is compared with it.
    cached = object;
  }
}

TEST_F(GDriverServerTest, UnknownHandlesAreAbsentAndTheirReleaseIsRefused) {
  uint32_t handle = 0;
  ASSERT_NE(server_->AcquireDriverObject(Printer(), &handle), nullptr);
  // Covers zero, the number just after a valid handle and the largest value, so a lookup has to
  // match exactly.
  for (const uint32_t unknown : {0u, handle + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(server_->FindDriverObject(unknown), nullptr) << unknown;
    EXPECT_EQ(server_->FindDevice(unknown), nullptr) << unknown;
    EXPECT_EQ(server_->ReleaseDriverObject(unknown), GDriverServer::kUnknownHandle) << unknown;
    EXPECT_EQ(server_->ReleaseDevice(unknown), GDriverServer::kUnknownHandle) << unknown;
  }
  // A driver-object handle is no device handle.
  EXPECT_EQ(server_->FindDevice(handle), nullptr);
  EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
  // A second release of the same handle is refused like an unknown one. The job is therefore
  // released once, and the object stays in the cache undestroyed.
  EXPECT_EQ(server_->ReleaseDriverObject(handle), GDriverServer::kUnknownHandle);
  EXPECT_EQ(log_.jobReleases, 1);
  EXPECT_EQ(log_.destroyed, 0);
}

TEST_F(GDriverServerTest, FailedAcquisitionRegistersNothingAndLeavesTheHandle) {
  struct Case {
    const char* edge;
    std::function<void()> arrange;
  };
  // No acquisition in this test succeeds, so the cache stays empty and cannot hide a failed load
  // by supplying an earlier object.
  const std::vector<Case> cases = {
      {"no model file", [&] { fs::remove(ModelFile()); }},
      {"tray mappings of the wrong kind",
       [&] {
         // The replacement has the expected ID 84 but is a plain value attribute, so the load must
         // check the kind of the part as well as its ID.
         WriteModel(ModelFile(), {false, new GValueAttribute(1, 84)});
       }},
      {"model file cut short",
       [&] { fs::resize_file(ModelFile(), fs::file_size(ModelFile()) / 2); }},
      {"the services object makes no object", [&] { services_->refuseCreation = true; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a whole model and a willing services object; otherwise the damage done
    // by the previous case would cause the failure instead.
    WriteModel(ModelFile());
    services_->refuseCreation = false;
    c.arrange();
    // The log runs on through all cases, so the checks compare differences from this copy and not
    // totals.
    const ContextLog before = log_;
    // A recognisable non-zero value shows that a failure does not write to the handle at all, not
    // even a 0.
    uint32_t handle = 0xABCD;
    EXPECT_EQ(server_->AcquireDriverObject(Printer(u"Printer A", u"Model X", u"LPT1:", 7, &log_),
                                           &handle),
              nullptr)
        << c.edge;
    EXPECT_EQ(handle, 0xABCDu) << c.edge;
    EXPECT_EQ(log_.destroyed - before.destroyed, log_.created - before.created) << c.edge;
    // The server owns the identifier on failure too, so a caller must not delete it after getting
    // null.
    EXPECT_EQ(log_.identifiersDeleted, before.identifiersDeleted + 1) << c.edge;
  }
}

TEST_F(GDriverServerTest, DevicesHaveTheirOwnTableCacheAndShutdownRules) {
  uint32_t first = 0;
  uint32_t second = 0;
  GCommandRecorder* device = server_->AcquireDevice(Printer(), &first);
  ASSERT_NE(device, nullptr);
  // A second device stays registered so that the shutdown below cannot end with the first release.
  ASSERT_NE(server_->AcquireDevice(Printer(u"Printer B"), &second), nullptr);
  EXPECT_EQ(server_->FindDevice(first), device);
  EXPECT_EQ(server_->FindDriverObject(first), nullptr);
  uint32_t found = 0;
  EXPECT_EQ(server_->FindDeviceHandle(&found, device), 1);
  EXPECT_EQ(found, first);

  server_->Shutdown();
  EXPECT_EQ(server_->IsShuttingDown(), 1);
  // While shutting down a released object is deleted at once.
  EXPECT_EQ(server_->ReleaseDevice(first), 0);
  EXPECT_EQ(log_.destroyed, 1);
  EXPECT_EQ(log_.jobReleases, 0);
  EXPECT_EQ(server_->IsShuttingDown(), 1);
  // Releasing the last device ends the shutdown.
  EXPECT_EQ(server_->ReleaseDevice(second), 0);
  EXPECT_EQ(log_.destroyed, 2);
  EXPECT_EQ(server_->IsShuttingDown(), 0);

  // ReleaseAllDriverObjects empties both tables; devices free their job first.
  ASSERT_NE(server_->AcquireDevice(Printer(), &first), nullptr);
  // An equal identifier is used for a device and a driver object at once, yet two objects exist:
  // the destroyed count goes from 2 to 4 when both tables are emptied.
  ASSERT_NE(server_->AcquireDriverObject(Printer(), &second), nullptr);
  server_->ReleaseAllDriverObjects();
  EXPECT_EQ(log_.destroyed, 4);
  EXPECT_EQ(log_.jobReleases, 1);
  EXPECT_EQ(server_->FindDevice(first), nullptr);
  EXPECT_EQ(server_->FindDriverObject(second), nullptr);
}

TEST_F(GDriverServerTest, ReleaseMemoryFreesTheCacheFirstThenAsksTheObjects) {
  uint32_t kept = 0;
  uint32_t released = 0;
  ASSERT_NE(server_->AcquireDriverObject(Printer(), &kept), nullptr);
  ASSERT_NE(server_->AcquireDevice(Printer(), &released), nullptr);
  // The device is now only cached, while the driver object is still in use. This gives
  // ReleaseMemory one object it may delete and one it may only ask.
  server_->ReleaseDevice(released);

  log_.memoryAnswer = 1;
  // Deleting the cached device is enough for a result of 1, so the object in use is not asked, as
  // the count of 0 shows.
  EXPECT_EQ(server_->ReleaseMemory(), 1);
  EXPECT_EQ(log_.destroyed, 1);
  EXPECT_EQ(log_.memoryAsks, 0);
  EXPECT_EQ(server_->ReleaseCachedObjects(), 0);

  // With the cache empty the remaining object is asked, and its answer, first 1 and then 0,
  // becomes the result. Asking does not remove it from the table.
  EXPECT_EQ(server_->ReleaseMemory(), 1);
  EXPECT_EQ(log_.memoryAsks, 1);
  log_.memoryAnswer = 0;
  EXPECT_EQ(server_->ReleaseMemory(), 0);
  EXPECT_EQ(log_.memoryAsks, 2);
  EXPECT_NE(server_->FindDriverObject(kept), nullptr);
  server_->ReleaseDriverObject(kept);
}

TEST_F(GDriverServerTest, ReleaseMemoryAsksWithoutHoldingTheTableAndDefersADeletion) {
  uint32_t handle = 0;
  ASSERT_NE(server_->AcquireDriverObject(Printer(), &handle), nullptr);
  // Starts at -1 so that the later comparison with 0 also fails if the callback never ran.
  int destroyedWhileAsked = -1;
  std::promise<GUIDriverContext*> found;
  std::future<GUIDriverContext*> seen = found.get_future();
  std::thread other;
  bool seenInTime = false;
  log_.duringReleaseMemory = [&](GDriverContextBase*) {
    // Another thread can use the table meanwhile (with the table locked it
    // would wait until ReleaseMemory returns).
    other = std::thread([&] { found.set_value(server_->FindDriverObject(handle)); });
    // The wait is bounded so that a held lock makes the test fail instead of hang. It also ensures
    // the lookup finishes before the table is emptied, which is why the other thread must see a
    // non-null object.
    seenInTime = seen.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Emptying the table must not delete the object that is answering.
    server_->ReleaseAllDriverObjects();
    destroyedWhileAsked = log_.destroyed;
  };
  EXPECT_EQ(server_->ReleaseMemory(), 0);
  // Joined only after ReleaseMemory has returned, since a thread blocked on the table could not
  // finish earlier.
  other.join();
  EXPECT_TRUE(seenInTime);
  EXPECT_NE(seen.get(), nullptr);
  EXPECT_EQ(destroyedWhileAsked, 0);
  // The deletion put off during the callback has happened by now, and exactly once.
  EXPECT_EQ(log_.destroyed, 1);
  EXPECT_EQ(server_->FindDriverObject(handle), nullptr);
}

TEST_F(GDriverServerTest, ObjectReleasedWhileAskedGoesToTheCacheAfterItsAnswer) {
  uint32_t handle = 0;
  GUIDriverContext* object = server_->AcquireDriverObject(Printer(), &handle);
  ASSERT_NE(object, nullptr);
  log_.duringReleaseMemory = [&](GDriverContextBase*) {
    // The release succeeds at once for the caller, but the job release waits until the object has
    // answered, hence the count of 0 on the next line.
    EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
    EXPECT_EQ(log_.jobReleases, 0);
  };
  server_->ReleaseMemory();
  // The callback refers to this test's local handle and would release it again if another object
  // were asked, so it is removed before the server is used further.
  log_.duringReleaseMemory = nullptr;
  EXPECT_EQ(log_.jobReleases, 1);
  EXPECT_EQ(log_.destroyed, 0);
  // Getting the same pointer back proves that the delayed release ended in the cache.
  EXPECT_EQ(server_->AcquireDriverObject(Printer(), &handle), object);
  server_->ReleaseDriverObject(handle);
}

TEST(GDriverServerCells, CurrentServerIsBuiltOnceAndShutsDownOnAFatalError) {
  GDriverServer* server = GetDriverServer();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(GetDriverServer(), server);
  // An explicit create call does not replace a server that already exists, so pointers obtained
  // earlier stay valid.
  CreateDriverServer();
  EXPECT_EQ(GetDriverServer(), server);

  // The style is a global setting of the test library, so it is saved here and put back at the end
  // for later tests. The threadsafe style runs the statement in a freshly started process.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in a child process, so its fatal exit and its server do not touch this one. The
  // released object is sitting in the cache when the error is reported; the pattern requires the
  // error's place first and the deletion message last, so the shutdown must delete cached objects
  // before the exit.
  EXPECT_EXIT(
      {
        ContextLog log;
        log.announceDeletion = true;
        ScopedSettingsRoot root;
        ScopedTemporaryDirectory models;
        ScopedEnvironmentVariable directory("ZR_MODEL_DIR", models.Path().c_str());
        WriteModel(models.Path() / "Model X.zrm");
        ScopedTestServices services(&log);
        uint32_t handle = 0;
        GetDriverServer()->AcquireDriverObject(Printer(), &handle);
        GetDriverServer()->ReleaseDriverObject(handle);
        ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", 687, "drvrsrvr");
      },
      ::testing::ExitedWithCode(kFatalExitStatus), "\\[drvrsrvr:687\\]\ncontext deleted\n$");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(GDriverServerCells, ConstructingAServerLeavesEveryOtherServerAlone) {
  GDriverServer held;
  {
    const auto made = std::make_unique<GDriverServer>();
    const GDriverServer another;
  }
  // The server is still usable after two others were built and destroyed: its empty table refuses
  // 12345 in the usual way.
  EXPECT_EQ(held.ReleaseDriverObject(12345), GDriverServer::kUnknownHandle);
  EXPECT_NE(GetDriverServer(), &held);
}

TEST(GOSFactoryUserModelFile, ModelNameBecomesAFileInTheModelDirectory) {
  ScopedTemporaryDirectory models;
  ScopedTemporaryDirectory drivers;
  GOSFactoryUser services;
  struct Case {
    const char* edge;
    const char16_t* model;
    const char* directory;  // ZR_MODEL_DIR; null: unset
    std::string expected;
  };
  // These strings have to outlive the cases, which keep only pointers into them.
  const std::string inModels = models.Path().string();
  const std::string inDrivers = drivers.Path().string();
  // The directory and the name are joined with a slash and .zrm is added. A name that is empty, is
  // a parent directory or contains a slash, backslash or colon gives an empty result, not a path
  // outside the directory.
  const std::vector<Case> cases = {
      {"model directory", u"Model X", inModels.c_str(), inModels + "/Model X.zrm"},
      {"empty variable: driver directory", u"Model X", "", inDrivers + "/Model X.zrm"},
      {"unset variable: driver directory", u"Model X", nullptr, inDrivers + "/Model X.zrm"},
      {"empty model name", u"", inModels.c_str(), ""},
      {"parent directory", u"..", inModels.c_str(), ""},
      {"slash", u"../etc/passwd", inModels.c_str(), ""},
      {"backslash", u"..\\x", inModels.c_str(), ""},
      {"drive colon", u"c:x", inModels.c_str(), ""},
  };
  // Set for all cases, so the fallback directory is known and a wrong choice between the two would
  // show in the result.
  ScopedEnvironmentVariable driverDirectory("ZR_DRIVER_DIR", inDrivers.c_str());
  for (const Case& c : cases) {
    ScopedEnvironmentVariable directory("ZR_MODEL_DIR", c.directory);
    TestUIContext context(TestIdentifier(1, u"P", c.model, u"LPT1:"));
    EXPECT_EQ(Narrow(services.GetModelFileName(&context)), c.expected) << c.edge;
  }
  EXPECT_TRUE(services.GetModelFileName(nullptr).isNull());
}

}  // namespace
