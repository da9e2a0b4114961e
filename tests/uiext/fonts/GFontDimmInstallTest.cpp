// Installing a new font DIMM: PFM files into the first free DIMM source,
// ready-made .kqd files copied into the driver directory, and the lists of
// files that could not be used.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/GMassStorageFonts.h"
#include "tests/support/Files.h"
#include "tests/support/OtherLockHolder.h"
#include "tests/uiext/PfmBuilder.h"
#include "tests/uiext/UIExtFontDimmSupport.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "uiext/fonts/GFontDimmInstall.h"
#include "uiext/fonts/GFontDimmList.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinErrors.h"
#include "win32/WinFileLock.h"
#include "win32/WinLastError.h"
#include "win32/WinPrinterSettingsLock.h"
#include "winui/WinWindows.h"

using namespace pfmbuild;
using namespace uiext_test;

namespace {

namespace fs = std::filesystem;

// The installer's texts come from the UI extension's own string table.
class GFontDimmInstallTest : public FontDimmTestBase {
 protected:
  GFontDimmInstallTest() {
    const fs::path built(ZR_UIEXT_LIBRARY);
    fs::copy_file(built.parent_path() / "zruiext.res", drivers_.Path() / "zruiext.res");
    EXPECT_EQ(LoadResourceModule(u"zruiext.res"), 1);
    UiResetRecords();
  }
  ~GFontDimmInstallTest() override { FreeResourceModule(); }

  // The names in a folder.
  static std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
      names.insert(entry.path().filename().string());
    return names;
  }
  // The spool folder the cartridge import copies its fonts into.
  fs::path Spool() { return fs::path(services_.GetTempDirectory(&driver_).str()); }
  // The path of a file to install from, as the report should show it.
  std::u16string Given(const std::string& name) const {
    return Folder() + u"/" + fs::path(name).u16string();
  }

  // What an installation did in a process of its own whose files may not
  // grow past `limit` bytes (a write beyond fails as on a full disk).
  struct LimitedInstall {
    int result = -1;
    size_t noScreenFont = 0;
    std::string unreadable;  // the lines, each ended by "|"
    std::string boxes;       // the message boxes' texts, each ended by "|"
  };
  LimitedInstall InstallUnderLimit(rlim_t limit, const std::u16string& name,
                                   const std::u16string& pattern) {
    int channel[2] = {-1, -1};
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      signal(SIGXFSZ, SIG_IGN);
      const rlimit full{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &full) != 0) _exit(100);
      UiResetRecords();
      GFontDimmInstallAdapter adapter(&document_);
      adapter.AddSelectedName(RWWString(name));
      const int result = adapter.Install(Folder(), RWWString(pattern));
      std::string out =
          std::to_string(result) + "\n" + std::to_string(adapter.NoScreenFont().size()) + "\n";
      for (const RWWString& line : adapter.Unreadable()) out += RWUtf16ToUtf8(line.str()) + "|";
      out += "\n";
      for (const UiMessageBox& box : UiMessageBoxes()) out += RWUtf16ToUtf8(box.text) + "|";
      for (size_t at = 0; at < out.size();) {
        const ssize_t put = write(channel[1], out.data() + at, out.size() - at);
        if (put <= 0) _exit(101);
        at += static_cast<size_t>(put);
      }
      _exit(0);
    }
    close(channel[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof(buffer))) > 0;)
      got.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return {};
    LimitedInstall done;
    const size_t first = got.find('\n');
    const size_t second = got.find('\n', first + 1);
    const size_t third = got.find('\n', second + 1);
    if (third == std::string::npos) return {};
    done.result = std::stoi(got.substr(0, first));
    done.noScreenFont = std::stoul(got.substr(first + 1, second - first - 1));
    done.unreadable = got.substr(second + 1, third - second - 1);
    done.boxes = got.substr(third + 1);
    return done;
  }
  // The size of the hive that holds the printer's data.
  uintmax_t HiveSize() const {
    std::error_code error;
    return fs::file_size(root_.Path() / "registry" / "HKLM.hive", error);
  }
};

// A cartridge of many fonts whose fonts or description file do not fit on
// the disk: nothing is listed as installed, the report and a message box say
// that the disk is full, and no file or source is left.
TEST_F(GFontDimmInstallTest, AnInstallOnAFullDiskSaysSoAndInstallsNothing) {
  std::vector<Bytes> fonts;
  for (int i = 0; i < 200; ++i) {
    PfmSpec spec;
    spec.face = "Office Face " + std::to_string(1000 + i);
    fonts.push_back(BuildPfm(spec));
  }
  Write("many.pcm", BuildPcm("Many", fonts));
  PfmSpec one;
  one.face = "Office Mono";
  Write("office.pfm", BuildPfm(one));
  Write("office.kqd", SoundKqd().bytes);
  // The printer's data as an installation finds it, so that the hive's size
  // is known; its next rewrite is larger (a source's path).
  SetMassStorageDeviceEnabled(&driver_, 9, 1);
  const rlim_t hive = static_cast<rlim_t>(HiveSize());
  ASSERT_GT(hive, 200u);
  const struct {
    const char* edge;
    const char16_t* name;
    const char16_t* pattern;
    rlim_t limit;
    const char* listed;  // what the report's unreadable list says
  } cases[] = {
      {"a cartridge whose description file does not fit", u"many.pcm", u"*.pcm", 4096,
       "Many: the disk is full; no font was installed|"},
      {"a cartridge whose fonts do not fit in the spool folder", u"many.pcm", u"*.pcm", 64,
       "Many: the disk is full; no font was installed|"},
      {"a font whose description file fits but its path does not", u"office.pfm", u"*.pfm", hive,
       "New Font Dimm: the disk is full; no font was installed|"},
      {"a description file whose copy does not fit", u"office.kqd", u"*.kqd", 64,
       " (the disk is full; not installed)|"},
      {"a description file whose path does not fit", u"office.kqd", u"*.kqd", hive,
       " (the disk is full; not installed)|"},
  };
  const std::set<std::string> drivers = Names(drivers_.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const LimitedInstall done = InstallUnderLimit(c.limit, c.name, c.pattern);
    EXPECT_EQ(done.result, 0);
    EXPECT_EQ(done.noScreenFont, 0u) << "no font is listed as installed";
    EXPECT_NE(done.unreadable.find(c.listed), std::string::npos) << done.unreadable;
    EXPECT_NE(done.boxes.find("The disk is full"), std::string::npos) << done.boxes;
    EXPECT_EQ(Names(drivers_.Path()), drivers) << "no description file is left";
    EXPECT_EQ(Names(Spool()), std::set<std::string>{});
    for (int32_t source = 6; source <= 8; ++source)
      EXPECT_TRUE(GetMassStorageFontPath(&driver_, source).isNull()) << "source " << source;
  }

  // With room the same cartridge installs all its fonts.
  GFontDimmInstallAdapter adapter(&document_);
  adapter.AddSelectedName(RWWString(u"many.pcm"));
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.pcm")), 1);
  EXPECT_EQ(adapter.NoScreenFont().size(), fonts.size());
  EXPECT_TRUE(adapter.Unreadable().empty());
}

// Services whose printer data refuses changes of the disabled-source mask,
// for a reason other than a full disk.
class MaskRefusingServices : public DirectoryServices {
 public:
  int32_t SetPrinterDataDword(GDriverContextBase* printer, const RWWString& name,
                              uint32_t value) override {
    if (refuse && name.str() == u"DisabledMSDs") {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    return DirectoryServices::SetPrinterDataDword(printer, name, value);
  }
  bool refuse = false;
};

// An installation that installs nothing says why in its own words: a
// description file whose driver folder cannot be written, and a DIMM whose
// source the printer's settings will not enable for a reason other than a
// full disk, are neither "could not be read" nor "the disk is full".
TEST_F(GFontDimmInstallTest, EachFailureNamesItsOwnCause) {
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("office.pfm", BuildPfm(spec));
  Write("office.kqd", SoundKqd().bytes);
  MaskRefusingServices refusing;
  refusing.directory = services_.directory;
  SetOSFactory(&refusing);
  // A "driver folder" below a file: nothing can be made in it.
  std::ofstream(drivers_.Path() / "plain") << "a file";
  const std::u16string unwritable = (drivers_.Path() / "plain" / "drivers").u16string();
  const struct {
    const char* edge;
    const char16_t* name;
    const char16_t* pattern;
    bool folderUnwritable;
    GInstallFailure failure;
    std::u16string line;  // the report's line
    const char* box;      // what the message box says
  } cases[] = {
      {"a description file into a driver folder that cannot be written", u"office.kqd", u"*.kqd",
       true, GInstallFailure::kFolderNotWritable,
       Given("office.kqd") + u" (the driver folder cannot be written; not installed)",
       "could not be installed: the driver folder"},
      {"a new DIMM whose source the settings will not enable", u"office.pfm", u"*.pfm", false,
       GInstallFailure::kSettingsRefused,
       u"New Font Dimm: the printer's settings could not be changed; no font was installed",
       "The printer's settings could not be changed to list the font DIMM \"New Font Dimm\""},
      {"a description file whose source the settings will not enable", u"office.kqd", u"*.kqd",
       false, GInstallFailure::kSettingsRefused,
       Given("office.kqd") + u" (the printer's settings could not be changed; not installed)",
       "the printer's settings could not be changed to list it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    UiResetRecords();
    // Source 6 is free but disabled: enabling it is a change of the mask.
    refusing.refuse = false;
    ASSERT_EQ(SetMassStorageFontPath(&driver_, 6, RWWString()), 1);
    ASSERT_EQ(SetMassStorageDeviceEnabled(&driver_, 6, 0), 1);
    refusing.refuse = !c.folderUnwritable;
    refusing.directory = c.folderUnwritable ? RWWString(unwritable) : services_.directory;
    const std::set<std::string> drivers = Names(drivers_.Path());
    GFontDimmInstallAdapter adapter(&document_);
    adapter.AddSelectedName(RWWString(c.name));
    EXPECT_EQ(adapter.Install(Folder(), RWWString(c.pattern)), 0);
    EXPECT_EQ(adapter.GetFailure(), c.failure);
    EXPECT_FALSE(adapter.FoundNoSpace());
    EXPECT_EQ(adapter.Unreadable(), std::vector<RWWString>{RWWString(c.line)});
    EXPECT_TRUE(adapter.NoScreenFont().empty()) << "no font is listed as installed";
    // (The converter's one-time notice may come first.)
    std::string boxes;
    for (const UiMessageBox& box : UiMessageBoxes()) boxes += RWUtf16ToUtf8(box.text) + "|";
    EXPECT_NE(boxes.find(c.box), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("disk is full"), std::string::npos) << boxes;
    EXPECT_EQ(Names(drivers_.Path()), drivers) << "no description file is left";
    EXPECT_NE(IsMassStorageDeviceDisabled(&driver_, 6), 0);
  }
  SetOSFactory(&services_);
}

// Settings that refuse a new DIMM for a cause of their own (the hive's lock
// cannot be taken, the hive was damaged after the sheet opened) are named
// as the sheet's Apply names them, not as a description file that could not
// be written; without the printer's own lock nothing is installed and the
// notes of unconfirmed installations stay as they were.
TEST_F(GFontDimmInstallTest, TheSettingsOwnCauseIsNamedAndNothingIsDoneWithoutTheirLock) {
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("office.pfm", BuildPfm(spec));
  Write("office.kqd", SoundKqd().bytes);
  const fs::path registry = root_.Path() / "registry";
  const fs::path printerLock =
      WinPrinterFile(RWUtf16ToUtf8(driver_.GetPrinterName().str()), ".lock");
  ASSERT_EQ(services_.SetPrinterDataString(&driver_, u"UnconfirmedDimms", u"7:1:1;"), 1);
  const std::string hive = ReadWholeFile(registry / "HKLM.hive");
  const auto putHive = [&](const std::string& bytes) {
    std::ofstream(registry / "HKLM.hive", std::ios::binary | std::ios::trunc) << bytes;
  };
  const struct {
    const char* edge;
    fs::path folder;  // made where the lock file was
    bool damaged;
    const char16_t* name;
    const char16_t* pattern;
    GInstallFailure failure;
    std::u16string line;
    const char* box;
    bool heldByAnother = false;  // the printer's lock
  } cases[] = {
      {"the hive's lock is a folder", registry / "HKLM.lock", false, u"office.pfm", u"*.pfm",
       GInstallFailure::kSettingsLocked,
       u"New Font Dimm: the lock file of the printer's settings cannot be taken; no font was "
       u"installed",
       "The lock file of the printer's settings cannot be taken, so the font DIMM"},
      {"the hive was damaged after the sheet opened",
       {},
       true,
       u"office.pfm",
       u"*.pfm",
       GInstallFailure::kSettingsDamaged,
       u"New Font Dimm: the printer's settings stored before are damaged; no font was installed",
       "The printer's settings stored before are damaged"},
      {"a description file while the hive is damaged",
       {},
       true,
       u"office.kqd",
       u"*.kqd",
       GInstallFailure::kSettingsDamaged,
       Given("office.kqd") + u" (the printer's settings stored before are damaged; not installed)",
       "could not be installed: the printer's settings stored before are damaged"},
      {"the printer's lock is a folder", printerLock, false, u"office.pfm", u"*.pfm",
       GInstallFailure::kSettingsLocked,
       u"New Font Dimm: the lock file of the printer's settings cannot be taken; no font was "
       u"installed",
       "The lock file of the printer's settings cannot be taken"},
      {"another process holds the printer's lock",
       {},
       false,
       u"office.pfm",
       u"*.pfm",
       GInstallFailure::kSettingsHeld,
       u"New Font Dimm: another process holds the lock of the printer's settings; no font was "
       u"installed",
       "Another process holds the lock of the printer's settings, so the font DIMM",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    UiResetRecords();
    const std::set<std::string> drivers = Names(drivers_.Path());
    GFontDimmInstallAdapter adapter(&document_);
    if (!c.folder.empty()) {
      fs::remove(c.folder);
      fs::create_directory(c.folder);
    }
    if (c.damaged) {
      std::string bytes = hive;
      bytes[bytes.size() / 2] ^= 0x5A;
      putHive(bytes);
    }
    std::optional<GOtherLockHolder> holder;
    if (c.heldByAnother) {
      std::ofstream(printerLock, std::ios::app).flush();
      holder.emplace(printerLock);
      ASSERT_TRUE(holder->Held());
      WinSetLockWaitLimits(std::chrono::seconds(60), std::chrono::milliseconds(100));
    }
    adapter.AddSelectedName(RWWString(c.name));
    EXPECT_EQ(adapter.Install(Folder(), RWWString(c.pattern)), 0);
    WinSetLockWaitLimits(std::chrono::seconds(3), std::chrono::seconds(60));
    holder.reset();
    EXPECT_EQ(adapter.GetFailure(), c.failure);
    EXPECT_EQ(adapter.Unreadable(), std::vector<RWWString>{RWWString(c.line)});
    std::string boxes;
    for (const UiMessageBox& box : UiMessageBoxes()) boxes += RWUtf16ToUtf8(box.text) + "|";
    EXPECT_NE(boxes.find(c.box), std::string::npos) << boxes;
    EXPECT_EQ(Names(drivers_.Path()), drivers) << "no description file is left";
    if (!c.folder.empty()) fs::remove(c.folder);
    putHive(hive);
    EXPECT_EQ(services_.GetPrinterDataString(&driver_, u"UnconfirmedDimms", u"").str(), u"7:1:1;")
        << "the notes are as they were";
    EXPECT_TRUE(GetMassStorageFontPath(&driver_, 6).isNull()) << "no source was taken";
  }
}

// Installations the person did not confirm by storing the sheet's
// settings: one whose sheet closed without storing is undone as the sheet
// closes (its source disabled, its file gone), one whose process ended (was
// killed) the next time the sheet opens; one cancelled in the manager goes
// when the sheet is stored; a confirmed one stays.
TEST_F(GFontDimmInstallTest, UnconfirmedInstallsAreUndoneWhenTheSheetOpensAgain) {
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("office.pfm", BuildPfm(spec));
  const auto install = [&](GSettingsDocument* document) {
    GFontDimmInstallAdapter adapter(document);
    adapter.AddSelectedName(RWWString(u"office.pfm"));
    return adapter.Install(Folder(), RWWString(u"*.pfm"));
  };
  const auto file = [&](int32_t source) {
    return fs::path(GetMassStorageFontPath(&driver_, source).str());
  };
  // The open device sheet's installer.
  GFontDimmInstallAdapter sheet(&document_);
  // Source 6: installed by a process that ends without confirming.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(install(&document_) == 1 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(file(6)));
  ASSERT_EQ(IsMassStorageDeviceDisabled(&driver_, 6), 0);

  // Source 7: installed here and confirmed by storing the sheet.
  ASSERT_EQ(install(&document_), 1);
  ConfirmDimms(&document_);
  // Source 8: installed here, then the manager cancelled.
  GFontDimmListAdapter manager(&document_);
  manager.Load();
  manager.Apply();
  ASSERT_EQ(install(&document_), 1);
  manager.Load();
  manager.Revert();
  ASSERT_NE(IsMassStorageDeviceDisabled(&driver_, 8), 0);
  const fs::path cancelled = file(8);
  EXPECT_TRUE(fs::exists(cancelled)) << "the manager's Cancel keeps the file";
  ConfirmDimms(&document_);
  EXPECT_FALSE(fs::exists(cancelled)) << "storing the sheet removes it";
  // Source 9: installed from a sheet that closes without storing.
  fs::path closed;
  {
    GSettingsDocument other(block_.info);
    GFontDimmInstallAdapter otherSheet(&other);
    ASSERT_EQ(install(&other), 1);
    closed = file(9);
    ConfirmDimms(&document_);  // another sheet's confirmation
    EXPECT_TRUE(fs::exists(closed)) << "its sheet is still open";
  }
  EXPECT_FALSE(fs::exists(closed)) << "gone as its sheet closed";
  EXPECT_NE(IsMassStorageDeviceDisabled(&driver_, 9), 0);
  const fs::path killed = file(6);
  ASSERT_TRUE(fs::exists(killed));

  EXPECT_EQ(SweepUnconfirmedDimms(&driver_), 1);
  EXPECT_FALSE(fs::exists(killed));
  for (int32_t source : {6, 8, 9})
    EXPECT_NE(IsMassStorageDeviceDisabled(&driver_, source), 0) << source;
  EXPECT_TRUE(fs::exists(file(7)));
  GFontDimmListAdapter listed(&document_);
  listed.Load();
  ASSERT_EQ(listed.EntryCount(), 1) << "only the confirmed DIMM";
  EXPECT_EQ(listed.EntryAt(0)->GetSource(), 7);
  EXPECT_EQ(SweepUnconfirmedDimms(&driver_), 0) << "nothing is left to undo";

  // A source whose installation was cancelled is taken again at once: the
  // cancelled installation's file goes, the new one stays.
  GFontDimmListAdapter again(&document_);
  again.Load();
  again.Apply();
  ASSERT_EQ(install(&document_), 1);
  const fs::path first = file(6);
  again.Load();
  again.Revert();
  ASSERT_TRUE(fs::exists(first));
  ASSERT_EQ(install(&document_), 1);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(file(6)));
  EXPECT_EQ(IsMassStorageDeviceDisabled(&driver_, 6), 0);
}

// The notes of unconfirmed installations are outside input to the sheet
// that sweeps them: a note that is not three whole numbers in range is
// skipped, and the sweep still undoes the sound ones. Every change of the
// notes waits for the printer's settings lock.
TEST_F(GFontDimmInstallTest, BadNotesAreSkippedAndNotesChangeUnderTheSettingsLock) {
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("office.pfm", BuildPfm(spec));
  // An installation of a process that has ended: source 6, its file kept.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    GFontDimmInstallAdapter sheet(&document_);
    GFontDimmInstallAdapter adapter(&document_);
    adapter.AddSelectedName(RWWString(u"office.pfm"));
    _exit(adapter.Install(Folder(), RWWString(u"*.pfm")) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const fs::path installed(GetMassStorageFontPath(&driver_, 6).str());
  ASSERT_TRUE(fs::exists(installed));
  const RWWString notes = services_.GetPrinterDataString(&driver_, u"UnconfirmedDimms", u"");
  ASSERT_FALSE(notes.isNull());
  const std::u16string bad =
      u"7:99999999999999999999999:1;8:1:99999999999999999999;9:1;x:1:1;7:-1:1;"
      u"8:+2:1;9:2:3:4;;";
  ASSERT_EQ(
      services_.SetPrinterDataString(&driver_, u"UnconfirmedDimms", RWWString(bad + notes.str())),
      1);
  EXPECT_EQ(SweepUnconfirmedDimms(&driver_), 1) << "the ended process's note";
  EXPECT_FALSE(fs::exists(installed));

  // A note written while another holds the printer's settings lock waits
  // for it.
  GFontDimmInstallAdapter sheet(&document_);
  std::optional<WinPrinterSettingsLock> held;
  held.emplace(RWUtf16ToUtf8(driver_.GetPrinterName().str()));
  ASSERT_TRUE(held->Held());
  const RWWString before = services_.GetPrinterDataString(&driver_, u"UnconfirmedDimms", u"");
  std::atomic<bool> noted = false;
  std::thread other([&] {
    NoteUnconfirmedDimm(&document_, 7);
    noted = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(noted) << "the note waits for the lock";
  EXPECT_EQ(services_.GetPrinterDataString(&driver_, u"UnconfirmedDimms", u""), before);
  held.reset();
  other.join();
  EXPECT_TRUE(noted);
  EXPECT_NE(services_.GetPrinterDataString(&driver_, u"UnconfirmedDimms", u"").str().find(u"7:"),
            std::u16string::npos);
}

TEST_F(GFontDimmInstallTest, PfmFilesGoToTheFirstFreeSource) {
  UseSource(6, "kqdimA01.kqd");
  UseSource(7, "kqdimB02.kqd");
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("ARIAL.PFM", BuildPfm(spec));
  Write("times.pfm", Bytes(40, 0));         // no font: unreadable
  Write("other.pfm", BuildPfm(PfmSpec()));  // not picked

  GFontDimmInstallAdapter adapter(&document_);
  EXPECT_EQ(adapter.GetTargetSource(), 8);
  adapter.SetTitle(RWWString(u"Office DIMM"));
  adapter.AddSelectedName(RWWString(u"ARIAL.PFM"));
  adapter.AddSelectedName(RWWString(u"times.pfm"));
  EXPECT_EQ(adapter.IsSelected(RWWString(u"Times.PFM")), 1);
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.pfm")), 1);
  EXPECT_EQ(adapter.GetTargetSource(), 9);
  EXPECT_EQ(IsMassStorageDeviceDisabled(&driver_, 8), 0);
  EXPECT_EQ(adapter.Unreadable(), std::vector<RWWString>{RWWString(Given("times.pfm"))})
      << "the file as picked, with one kind of separator";
  ASSERT_EQ(adapter.NoScreenFont().size(), 1u) << "installed and listed";
  EXPECT_EQ(adapter.NoScreenFont()[0], RWWString(u"Office Mono"));

  GFontDescriptionWriter reader(&driver_, 8);
  reader.ReadHeader(nullptr);
  EXPECT_EQ(reader.GetDescription(), RWWString(u"Office DIMM"));
  EXPECT_EQ(reader.Contains(RWWString(u"Office Mono")), 1);
  EXPECT_EQ(reader.RecordCount(), 1u);
}

TEST_F(GFontDimmInstallTest, KqdFilesAreCopiedWithoutReplacingAnotherDimmsFile) {
  UseSource(6, "shared.kqd");
  const std::string theirs = ReadWholeFile(drivers_.Path() / "shared.kqd");
  const Bytes shared = SoundKqd().bytes;
  Bytes second = shared;
  second[SoundKqd::kDescription] = 'o';  // "office": another sound file
  Write("shared.kqd", shared);
  Write("second.kqd", second);
  Write("foreign.kqd", {'K', 'Q', 'X'});
  Bytes tooLong(64535, 0);
  std::copy_n("KQD", 3, tooLong.end() - 3);
  Write("toolong.kqd", tooLong);

  GFontDimmInstallAdapter adapter(&document_);
  ASSERT_EQ(adapter.GetTargetSource(), 7);
  for (const char16_t* name : {u"shared.kqd", u"second.kqd", u"foreign.kqd", u"toolong.kqd"}) {
    adapter.AddSelectedName(RWWString(name));
  }
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.kqd")), 1);
  EXPECT_EQ(ReadWholeFile(drivers_.Path() / "shared.kqd"), theirs) << "the other DIMM's file stays";
  // In scan order (by name): second.kqd takes source 7 under its own name,
  // shared.kqd source 8 under a fresh one.
  const fs::path seventh(GetMassStorageFontPath(&driver_, 7).str());
  EXPECT_EQ(seventh.filename(), "second.kqd");
  EXPECT_EQ(ReadWholeFile(seventh), std::string(second.begin(), second.end()));
  const fs::path eighth(GetMassStorageFontPath(&driver_, 8).str());
  EXPECT_EQ(ReadWholeFile(eighth), std::string(shared.begin(), shared.end()));
  EXPECT_EQ(eighth.filename().string().rfind("kqdim", 0), 0u) << eighth;
  EXPECT_EQ(adapter.GetTargetSource(), 9);
  EXPECT_EQ(adapter.Unreadable(), (std::vector<RWWString>{RWWString(Given("foreign.kqd")),
                                                          RWWString(Given("toolong.kqd"))}))
      << "no trailer, and 64535 bytes";
}

TEST_F(GFontDimmInstallTest, DamagedDescriptionFilesAreRefusedBeforeAnythingIsCopied) {
  const SoundKqd sound;
  const size_t end = sound.bytes.size();
  const size_t first = SoundKqd::kFirstRecord;
  const size_t second = SoundKqd::kSecondRecord;
  using Damage = void (*)(Bytes&, size_t first, size_t second, size_t end);
  const struct {
    const char* edge;
    Damage damage;
    const char* reason;
  } cases[] = {
      {"header size 0", [](Bytes& b, size_t, size_t, size_t) { Set32(b, 4, 0); },
       "header size 0 outside 36..130"},
      {"header size past the file", [](Bytes& b, size_t, size_t, size_t e) { Set32(b, 4, e); },
       "header size 133 outside 36..130"},
      {"record count beyond the offset table",
       [](Bytes& b, size_t, size_t, size_t) { Set32(b, 28, 100); },
       "record count 100 needs a header of 432 bytes"},
      {"record count of four billion",
       [](Bytes& b, size_t, size_t, size_t) { Set32(b, 28, 0xFFFFFFFF); }, "record count"},
      {"record offset past the end", [](Bytes& b, size_t, size_t, size_t e) { Set32(b, 36, e); },
       "record 1 (offset 133) lies outside 53..130"},
      {"record offset inside the header", [](Bytes& b, size_t, size_t, size_t) { Set32(b, 32, 8); },
       "record 0 (offset 8) lies outside"},
      {"record length short of its codes",
       [](Bytes& b, size_t f, size_t, size_t) { Set32(b, f, 20); }, "has length 20"},
      {"no symbol sets", [](Bytes& b, size_t f, size_t, size_t) { Set16(b, f + 24, 0); },
       "record 0 (offset 53) has 0 symbol sets"},
      {"seventeen symbol sets", [](Bytes& b, size_t, size_t s, size_t) { Set16(b, s + 24, 17); },
       "has 17 symbol sets"},
      {"face name offset past the file",
       [](Bytes& b, size_t, size_t s, size_t) { Set32(b, s + 6, 1000); },
       "record 1 (offset 92): the face name (offset 1000, length 5) lies outside"},
      {"device name length past the file",
       [](Bytes& b, size_t, size_t s, size_t) { Set16(b, s + 10, 0xFFFF); },
       "the device name (offset 33, length 65535) lies outside"},
      {"face name without its zero",
       [](Bytes& b, size_t f, size_t, size_t) { b[f + 28 + 5] = 'X'; },
       "the face name (offset 28, length 6) has no terminating zero within its length"},
      {"collection name without its zero",
       [](Bytes& b, size_t, size_t, size_t) { b[SoundKqd::kDescription + 6] = 'X'; },
       "the collection name (offset 40, length 7) has no terminating zero"},
      {"vendor string outside the header",
       [](Bytes& b, size_t, size_t, size_t) { Set32(b, 20, 60); },
       "the vendor string (offset 60, length 6) lies outside 40..53"},
      {"no trailer", [](Bytes& b, size_t, size_t, size_t e) { b[e - 1] = 'X'; },
       "does not end in \"KQD\""},
      {"shorter than a header",
       [](Bytes& b, size_t, size_t, size_t) { b.erase(b.begin() + 20, b.end() - 3); },
       "23 bytes, shorter than the 36-byte header"},
  };
  const std::set<std::string> drivers = Names(drivers_.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Bytes bytes = sound.bytes;
    c.damage(bytes, first, second, end);
    Write("damaged.kqd", bytes);
    UiResetRecords();
    GFontDimmInstallAdapter adapter(&document_);
    adapter.AddSelectedName(RWWString(u"damaged.kqd"));
    EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.kqd")), 0);
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(Given("damaged.kqd") + u"\n", 0), 0u) << "names the file";
    EXPECT_NE(RWUtf16ToUtf8(boxes[0].text).find(c.reason), std::string::npos)
        << RWUtf16ToUtf8(boxes[0].text);
    EXPECT_EQ(adapter.Unreadable(), std::vector<RWWString>{RWWString(Given("damaged.kqd"))});
    EXPECT_EQ(Names(drivers_.Path()), drivers) << "nothing copied";
    EXPECT_TRUE(GetMassStorageFontPath(&driver_, 6).isNull()) << "no slot taken";
    EXPECT_EQ(adapter.GetTargetSource(), 6);
  }

  // The same file undamaged installs, and its records read back.
  Write("sound.kqd", sound.bytes);
  UiResetRecords();
  GFontDimmInstallAdapter adapter(&document_);
  adapter.AddSelectedName(RWWString(u"sound.kqd"));
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.kqd")), 1);
  EXPECT_TRUE(UiMessageBoxes().empty());
  EXPECT_EQ(ReadWholeFile(drivers_.Path() / "sound.kqd"),
            std::string(sound.bytes.begin(), sound.bytes.end()));
  GFontDescriptionWriter reader(&driver_, 6);
  reader.ReadHeader(nullptr);
  EXPECT_EQ(reader.GetDescription(), RWWString(u"Office"));
  EXPECT_EQ(reader.Contains(RWWString(u"Alpha")) + reader.Contains(RWWString(u"Beta")), 2);
}

TEST_F(GFontDimmInstallTest, FailedInstallsLeaveNoFileAndReportTheFileAsGiven) {
  Bytes badFont = BuildPfm(PfmSpec());
  Set32(badFont, 105, static_cast<uint32_t>(badFont.size()));  // face outside: no font
  const struct {
    const char* edge;
    const char* name;
    Bytes bytes;
    const char16_t* pattern;
  } cases[] = {
      {"a PFM that is no font", "nofont.pfm", Bytes(40, 0), u"*.pfm"},
      {"a cartridge holding no font", "empty.pcm", BuildPcm("Empty", {}), u"*.pcm"},
      {"a cartridge whose font cannot be read", "badfont.pcm", BuildPcm("Bad", {badFont}),
       u"*.pcm"},
      {"a cartridge cut inside its header", "cut.pcm", Bytes(10, 0), u"*.pcm"},
  };
  const std::set<std::string> drivers = Names(drivers_.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Write(c.name, c.bytes);
    GFontDimmInstallAdapter adapter(&document_);
    adapter.AddSelectedName(RWWString(fs::path(c.name).u16string()));
    EXPECT_EQ(adapter.Install(Folder(), RWWString(c.pattern)), 0);
    EXPECT_EQ(adapter.Unreadable(), std::vector<RWWString>{RWWString(Given(c.name))});
    EXPECT_EQ(Names(drivers_.Path()), drivers) << "no description file, not even an empty one";
    EXPECT_EQ(Names(Spool()), std::set<std::string>{}) << "no copy of a cartridge's font";
    EXPECT_TRUE(GetMassStorageFontPath(&driver_, 6).isNull());
  }
}

// An installation killed while it writes (a file growing past the process's
// size limit ends it with SIGXFSZ, as a kill would) leaves only a hidden
// partial file of its own process, which the next installation sweeps.
TEST_F(GFontDimmInstallTest, AnInstallKilledMidwayLeavesNothingTheNextOneDoesNotSweep) {
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("office.pfm", BuildPfm(spec));
  Write("office.pcm", BuildPcm("Cartridge", {BuildPfm(spec)}));
  Write("office.kqd", SoundKqd().bytes);
  const struct {
    const char* edge;
    const char16_t* name;
    const char16_t* pattern;
    fs::path partials;
  } cases[] = {
      {"writing the description file", u"office.pfm", u"*.pfm", drivers_.Path()},
      {"writing a cartridge's font", u"office.pcm", u"*.pcm", Spool()},
      {"copying a description file", u"office.kqd", u"*.kqd", drivers_.Path()},
  };
  const std::set<std::string> drivers = Names(drivers_.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit tiny{16, 16};
      if (setrlimit(RLIMIT_FSIZE, &tiny) != 0) _exit(100);
      GFontDimmInstallAdapter adapter(&document_);
      adapter.AddSelectedName(RWWString(c.name));
      adapter.Install(Folder(), RWWString(c.pattern));
      _exit(101);  // not killed: the test fails below
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    const std::string partial = "." + std::to_string(child) + ".";
    std::set<std::string> left = Names(c.partials);
    ASSERT_EQ(left.size(), c.partials == drivers_.Path() ? drivers.size() + 1 : 1u);
    bool found = false;
    for (const std::string& name : left) found = found || name.find(partial) != std::string::npos;
    EXPECT_TRUE(found) << "only its partial file";
    EXPECT_TRUE(GetMassStorageFontPath(&driver_, 6).isNull()) << "no slot taken";
  }

  // The next installation finishes and sweeps what the killed ones left.
  GFontDimmInstallAdapter adapter(&document_);
  adapter.AddSelectedName(RWWString(u"office.pfm"));
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.pfm")), 1);
  const fs::path installed(GetMassStorageFontPath(&driver_, 6).str());
  std::set<std::string> expected = drivers;
  expected.insert(installed.filename().string());
  EXPECT_EQ(Names(drivers_.Path()), expected);
  EXPECT_EQ(Names(Spool()), std::set<std::string>{});
}

}  // namespace
