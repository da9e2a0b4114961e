// GetOpenFileNameW: scripted answers written into the caller's record in
// the single and the multiple-selection forms, the buffer that is too short,
// and the stand-in's own dialog over a fixture folder, worked by the modal
// driver as a person would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinFindFile.h"
#include "winui/WinOpenFileName.h"

namespace {

// Descriptions and patterns alternate, each closed by a NUL. The NUL the compiler adds to the
// literal follows the last written one, and an empty string there ends the list.
constexpr char16_t kFilter[] = u"Font metrics (*.pfm, *.pcm)\0*.pfm;*.PCM\0All files\0*.*\0";

// Builds a fresh record for each call, because GetOpenFileNameW writes results into it. The fields
// not set here start at zero. The record only points to `buffer`, which must outlive it.
OPENFILENAMEW Request(char16_t* buffer, DWORD room, DWORD flags) {
  OPENFILENAMEW request{};
  request.lStructSize = sizeof(OPENFILENAMEW);
  request.lpstrFilter = kFilter;
  // Filter indexes count from 1, so this is the font metrics filter.
  request.nFilterIndex = 1;
  request.lpstrFile = buffer;
  request.nMaxFile = room;
  request.lpstrTitle = u"Add fonts";
  request.Flags = flags;
  return request;
}

// The first `units` units of the buffer, NULs shown as '|'.
std::string Shown(const char16_t* buffer, size_t units) {
  // The length is given explicitly, since a string built from the pointer alone would stop at the
  // first NUL. For the ASCII names used here one unit becomes one character.
  std::string text = RWUtf16ToUtf8(std::u16string(buffer, units));
  for (char& c : text)
    if (c == '\0') c = '|';
  return text;
}

class WinOpenFileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queued answers, the request records and the modal driver outlast a test, so they are
    // reset both before and after each one.
    UiResetOpenFileRecords();
    UiSetModalDriver(nullptr);
  }
  void TearDown() override {
    UiResetOpenFileRecords();
    UiSetOpenFileFolder("");
    UiSetModalDriver(nullptr);
  }
};

TEST_F(WinOpenFileNameTest, ScriptedAnswersFillTheRecord) {
  constexpr DWORD kMultiple = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST;
  const struct {
    const char* edge;
    DWORD flags;
    // The folder, the names picked and the filter chosen. Only the first case names a filter, 2,
    // and expects it in the record; the others expect the 1 that Request put there.
    UiOpenFileAnswer answer;
    // The size told to the call, in units and counting the NULs. "/f", "a" and "b" take 3 + 2 + 2
    // units and a closing NUL, 8 in all, so 8 fits and 7 does not. "/srv\a.b" takes 8 and one NUL,
    // so 9 fits and 8 does not.
    DWORD room;
    BOOL result;
    DWORD error;
    // When the buffer is too small its first unit holds the size needed, hence the "\x08" and
    // "\x09".
    std::string file;  // the units written, up to the last NUL
    // Positions in the buffer. "/srv/fonts" has 10 units and a separator, so the first name starts
    // at 11, and the extension of ARIAL.PFM at 11 + 6 = 17. Several files give an extension of 0.
    // A name without a dot gives the position of the closing NUL: 5 + 6 = 11 for readme.
    WORD offset, extension;
    DWORD filterIndex;
  } cases[] = {
      {"several files: folder, names, closing NUL",
       kMultiple,
       {u"/srv/fonts", {u"ARIAL.PFM", u"times.pfm"}, 2},
       64,
       TRUE,
       0,
       "/srv/fonts|ARIAL.PFM|times.pfm||",
       11,
       0,
       2},
      {"several files fitting exactly",
       kMultiple,
       {u"/f", {u"a", u"b"}},
       8,
       TRUE,
       0,
       "/f|a|b||",
       3,
       0,
       1},
      {"several files one unit short",
       kMultiple,
       {u"/f", {u"a", u"b"}},
       7,
       FALSE,
       FNERR_BUFFERTOOSMALL,
       "\x08",
       0,
       0,
       1},
      {"one file of several allowed: the full path, two NULs",
       kMultiple,
       {u"/srv/fonts", {u"ARIAL.PFM"}},
       64,
       TRUE,
       0,
       "/srv/fonts\\ARIAL.PFM||",
       11,
       17,
       1},
      {"one file asked for",
       OFN_FILEMUSTEXIST,
       {u"/srv", {u"readme"}},
       64,
       TRUE,
       0,
       "/srv\\readme|",
       5,
       11,
       1},
      {"one file fitting exactly", 0, {u"/srv", {u"a.b"}}, 9, TRUE, 0, "/srv\\a.b|", 5, 7, 1},
      {"one file one unit short",
       0,
       {u"/srv", {u"a.b"}},
       8,
       FALSE,
       FNERR_BUFFERTOOSMALL,
       "\x09",
       0,
       0,
       1},
      {"several files where one was asked for",
       0,
       {u"/srv", {u"a", u"b"}},
       64,
       FALSE,
       CDERR_DIALOGFAILURE,
       "",
       0,
       0,
       1},
      {"cancel", kMultiple, {u"/srv", {}}, 64, FALSE, 0, "", 0, 0, 1},
  };
  for (const auto& c : cases) {
    // Four units more than the call is told about, all filled with '#', so that a write past the
    // room shows.
    std::vector<char16_t> buffer(c.room + 4, u'#');
    OPENFILENAMEW request = Request(buffer.data(), c.room, c.flags);
    // Each call uses up one queued answer, so it is queued just before the call it is meant for.
    UiQueueOpenFileAnswer(c.answer);
    EXPECT_EQ(GetOpenFileNameW(&request), c.result) << c.edge;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.edge;
    EXPECT_EQ(Shown(buffer.data(), c.file.size()), c.file) << c.edge;
    EXPECT_EQ(buffer[c.room], u'#') << c.edge << ": nothing past the room";
    // The offsets describe a path in the buffer, so they are compared only where one was written.
    if (c.result) {
      EXPECT_EQ(request.nFileOffset, c.offset) << c.edge;
      EXPECT_EQ(request.nFileExtension, c.extension) << c.edge;
    }
    // Checked after failures too: a refused or cancelled call leaves the index at 1.
    EXPECT_EQ(request.nFilterIndex, c.filterIndex) << c.edge;
  }

  const std::vector<UiOpenFileRequest> asked = UiOpenFileRequests();
  // Calls that failed or were cancelled are recorded as well, one request for each case.
  ASSERT_EQ(asked.size(), std::size(cases));
  EXPECT_EQ(asked[0].title, u"Add fonts");
  ASSERT_EQ(asked[0].filters.size(), 2u);
  EXPECT_EQ(asked[0].filters[0].first, u"Font metrics (*.pfm, *.pcm)");
  // The pattern is handed on as written, capitals included.
  EXPECT_EQ(asked[0].filters[0].second, u"*.pfm;*.PCM");
  EXPECT_EQ(asked[0].filters[1].second, u"*.*");
  EXPECT_EQ(asked[0].flags, kMultiple);

  // Nothing queued and no folder to show: the person cancels.
  char16_t buffer[16] = {};
  OPENFILENAMEW request = Request(buffer, 16, kMultiple);
  EXPECT_FALSE(GetOpenFileNameW(&request));
  // Cancel and failure both return FALSE; the error code of 0 is what marks a cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // Not the size of the record, so the call fails with an error instead of counting as a cancel.
  request.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&request));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// A folder of fonts beside a file outside it; hidden entries, links and a
// folder inside.
class WinOpenFileDialogTest : public WinOpenFileNameTest {
 protected:
  void SetUp() override {
    // The base class clears records and driver first; the folder is set at the end, once its
    // contents exist.
    WinOpenFileNameTest::SetUp();
    namespace fs = std::filesystem;
    // Creates the fonts folder along with the one inside it, so the files can be written next.
    fs::create_directories(top_ / "sub");
    for (const char* name :
         {"ARIAL.PFM", "times.pfm", "notes.txt", ".dot.pfm", "hidden.pfm", "sub/Book.PFM"})
      std::ofstream(top_ / name) << name;
    // It has the extension the first filter accepts, so only its place outside the folder can keep
    // it out of the list.
    std::ofstream(root_.Path() / "secret.pfm") << "outside";
    fs::create_symlink(root_.Path() / "secret.pfm", top_ / "link-out.pfm");
    // A link to a folder, here the parent of the one shown. The next link stays inside the folder
    // and is expected in the list.
    fs::create_symlink(root_.Path(), top_ / "up");
    fs::create_symlink(top_ / "ARIAL.PFM", top_ / "link-in.pfm");
    const std::u16string hidden = RWUtf8ToUtf16((top_ / "hidden.pfm").string());
    // The name has no leading dot, so this file tests the hidden attribute while .dot.pfm tests
    // the name.
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(UiSetOpenFileFolder(top_.string()));
  }

  static std::vector<std::u16string> ListItems(HWND dialog) {
    UiWindowInfo info;
    // The result is not checked: if the list is missing, the items stay empty and the comparison
    // in the test fails.
    UiGetWindowInfo(GetDlgItem(dialog, kUiOpenFileList), &info);
    return info.items;
  }
  static std::u16string Text(HWND dialog, int id) {
    char16_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
  }

  // Declared before top_, which is built from its path.
  ScopedTemporaryDirectory root_;
  std::filesystem::path top_ = root_.Path() / "fonts";
};

TEST_F(WinOpenFileDialogTest, ListsOneFolderAtATimeWithoutHiddenFilesOrWaysOut) {
  using Items = std::vector<std::u16string>;
  // Only installed here; it runs inside the GetOpenFileNameW call further down, which returns once
  // the driver has closed the dialog.
  UiSetModalDriver([&](HWND dialog) {
    UiWindowInfo info;
    UiGetWindowInfo(dialog, &info);
    EXPECT_EQ(info.text, u"Add fonts");
    EXPECT_EQ(Text(dialog, kUiOpenFileFolderText), u"fonts");
    // The folder comes first, marked with a backslash and not subject to the filter. The pattern
    // *.pfm takes ARIAL.PFM too, so case does not matter.
    EXPECT_EQ(ListItems(dialog), (Items{u"sub\\", u"ARIAL.PFM", u"link-in.pfm", u"times.pfm"}))
        << "no dot file, no hidden file, no link leading out, the filter applied";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kUiOpenFileUp))) << "at the top";

    // The second filter lists every file.
    EXPECT_TRUE(UiSelect(GetDlgItem(dialog, kUiOpenFileTypes), 1));
    // Only notes.txt is new. Hidden entries and links leading out stay away whatever the filter.
    EXPECT_EQ(ListItems(dialog),
              (Items{u"sub\\", u"ARIAL.PFM", u"link-in.pfm", u"notes.txt", u"times.pfm"}));
    // Back to the first filter: notes.txt must be unlisted for the refusals below, and the record
    // is expected to report filter 1 at the end.
    EXPECT_TRUE(UiSelect(GetDlgItem(dialog, kUiOpenFileTypes), 0));

    // Names typed that lead elsewhere or name what is not listed.
    const char16_t* refused[] = {u"..",          u"../secret.pfm",       u"..\\secret.pfm",
                                 u"/etc/passwd", u"C:secret.pfm",        u"hidden.pfm",
                                 u".dot.pfm",    u"link-out.pfm",        u"up",
                                 u"notes.txt",   u"\"ARIAL.PFM\" \"..\""};
    // Each name is typed and confirmed like a real choice. A refusal keeps the dialog open, shows
    // a status text and leaves the folder as it was.
    for (const char16_t* name : refused) {
      EXPECT_TRUE(UiType(GetDlgItem(dialog, kUiOpenFileName), name));
      EXPECT_TRUE(UiClick(GetDlgItem(dialog, IDOK)));
      EXPECT_TRUE(IsWindowVisible(dialog)) << RWUtf16ToUtf8(name) << ": the dialog stays";
      EXPECT_NE(Text(dialog, kUiOpenFileStatusText), u"") << RWUtf16ToUtf8(name);
      EXPECT_EQ(Text(dialog, kUiOpenFileFolderText), u"fonts") << RWUtf16ToUtf8(name);
    }
    // Left by the last entry, which pairs a listed file with "..". One bad name refuses the whole
    // entry, and the message names that one.
    EXPECT_EQ(Text(dialog, kUiOpenFileStatusText), u"'..' is not a file in this folder.");

    // Into the folder and back up.
    EXPECT_TRUE(UiSelectItem(GetDlgItem(dialog, kUiOpenFileList), 0, 0));
    // The backslash that marks a folder in the list is not copied into the name field.
    EXPECT_EQ(Text(dialog, kUiOpenFileName), u"sub");
    // With a folder named, OK goes into it and keeps the dialog open. The status left by the
    // refusals is cleared on the way.
    EXPECT_TRUE(UiClick(GetDlgItem(dialog, IDOK)));
    EXPECT_EQ(Text(dialog, kUiOpenFileFolderText), u"fonts\\sub");
    EXPECT_EQ(ListItems(dialog), Items{u"Book.PFM"});
    EXPECT_EQ(Text(dialog, kUiOpenFileStatusText), u"");
    EXPECT_TRUE(UiClick(GetDlgItem(dialog, kUiOpenFileUp)));
    EXPECT_EQ(Text(dialog, kUiOpenFileFolderText), u"fonts");

    // Two files picked with the control key.
    EXPECT_TRUE(UiSelectItem(GetDlgItem(dialog, kUiOpenFileList), 1, 0));
    // Row 0 is the folder and row 2 link-in.pfm, so rows 1 and 3 are ARIAL.PFM and times.pfm.
    EXPECT_TRUE(UiSelectItem(GetDlgItem(dialog, kUiOpenFileList), 3, MK_CONTROL));
    EXPECT_EQ(Text(dialog, kUiOpenFileName), u"\"ARIAL.PFM\" \"times.pfm\"");
    // This OK closes the dialog with an answer, so it has to be the driver's last step.
    EXPECT_TRUE(UiClick(GetDlgItem(dialog, IDOK)));
  });
  char16_t buffer[512];
  OPENFILENAMEW request = Request(buffer, 512, OFN_ALLOWMULTISELECT | OFN_EXPLORER);
  ASSERT_TRUE(GetOpenFileNameW(&request));
  // The temporary directory may itself be reached through a link, and the answer is compared with
  // the resolved path.
  const std::string folder = std::filesystem::canonical(top_).string();
  // The 22 units after the folder are a NUL and nine letters for each of the two names, 20, and
  // the two closing NULs.
  EXPECT_EQ(Shown(buffer, folder.size() + 22), folder + "|ARIAL.PFM|times.pfm||");
  EXPECT_EQ(request.nFilterIndex, 1u);

  // One file asked for, typed: its full path reads back through the file
  // functions; Cancel answers nothing.
  UiSetModalDriver([&](HWND dialog) {
    // Without OFN_ALLOWMULTISELECT the list loses the extended style, so a second file cannot be
    // added to the choice.
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dialog, kUiOpenFileList), GWL_STYLE) & LBS_EXTENDEDSEL,
              0)
        << "one file: a single-selection list";
    EXPECT_TRUE(UiType(GetDlgItem(dialog, kUiOpenFileName), u"link-in.pfm"));
    EXPECT_TRUE(UiClick(GetDlgItem(dialog, IDOK)));
  });
  request = Request(buffer, 512, OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileNameW(&request));
  // The answer keeps the name of the link and does not turn it into its target, ARIAL.PFM.
  EXPECT_EQ(RWUtf16ToUtf8(buffer), folder + "\\link-in.pfm");
  // The path mixes slashes with a backslash before the name, and the file functions must accept it
  // as it stands.
  EXPECT_EQ(GetFileAttributesW(buffer), FILE_ATTRIBUTE_NORMAL);
  UiSetModalDriver([&](HWND dialog) { EXPECT_TRUE(UiClick(GetDlgItem(dialog, IDCANCEL))); });
  EXPECT_FALSE(GetOpenFileNameW(&request));
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // Both a path to a file and a path to nothing are refused.
  EXPECT_FALSE(UiSetOpenFileFolder((top_ / "ARIAL.PFM").string())) << "no folder";
  EXPECT_FALSE(UiSetOpenFileFolder((top_ / "none").string()));
}

}  // namespace
