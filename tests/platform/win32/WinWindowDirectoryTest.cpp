// Windows and messages within one process, and what the stand-in publishes
// under the settings root for the others. Messages between processes are
// tested with the agent of tests/ui.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinWindowDirectory.h"

namespace {

// Runs the window calls inside one process and checks both their answers and what they leave under
// the settings root. Each test opens its own ScopedSettingsRoot first, so publications of one test
// are not found by the next. A class must be registered before a window of it is created, and the
// tests use different class names because a second registration is refused. Their windows share
// one procedure, which notes every message in this vector; a test that reads it clears it first.
std::vector<UINT> gReceived;

// The sum lets a sender see that its answer came from here: 40 and 2 give 42. WM_USER + 1 also
// posts a quit message with exit code 7.
LRESULT Record(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  gReceived.push_back(message);
  if (message == WM_USER + 1) PostQuitMessage(7);
  return static_cast<LRESULT>(wParam) + lParam;
}

// Answers 0 when the class is refused. The braces zero the fields not set here.
ATOM RegisterOnce(const char16_t* name) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &Record;
  windowClass.lpszClassName = name;
  return RegisterClassW(&windowClass);
}

TEST(WinWindowDirectoryTest, RegisteredMessagesAreSharedByName) {
  ScopedSettingsRoot root;
  const UINT first = RegisterWindowMessageW(u"KQTVX_CLIENT_REQUEST");
  EXPECT_GE(first, kWinFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessageW(u"kqtvx_client_request"), first) << "letter case ignored";
  const UINT second = RegisterWindowMessageW(u"Another");
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "windows" / "messages"));

  // A damaged list registers nothing rather than handing out numbers twice.
  std::ofstream(root.Path() / "windows" / "messages", std::ios::trunc) << "garbage";
  // The name is a new one, so no earlier registration can supply the answer.
  EXPECT_EQ(RegisterWindowMessageW(u"Third"), 0u);
}

TEST(WinWindowDirectoryTest, TopLevelWindowsArePublishedFoundAndWithdrawn) {
  ScopedSettingsRoot root;
  ASSERT_NE(RegisterOnce(u"ZrTestWindow"), 0);
  EXPECT_EQ(RegisterOnce(u"zrtestwindow"), 0) << "a class name is registered once";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  EXPECT_EQ(FindWindowW(u"ZrTestWindow", nullptr), nullptr);
  HWND window = CreateWindowExW(0, u"ZrTestWindow", u"Main", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HWND child = CreateWindowExW(0, u"ZrTestWindow", u"Child", 0, 0, 0, 10, 10, window, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(
      CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
      nullptr);

  // Other processes reach this one's windows through a socket under the
  // root that only its user may open.
  const auto socket = root.Path() / "sockets" / (std::to_string(getpid()) + ".sock");
  const auto status = std::filesystem::status(socket);
  EXPECT_EQ(status.type(), std::filesystem::file_type::socket);
  // The mask drops the set-ID and sticky bits; what is left must be exactly 0600, with nothing for
  // group or others.
  EXPECT_EQ(status.permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_EQ(FindWindowW(u"zrtestwindow", nullptr), window) << "any title, class in any case";
  EXPECT_EQ(FindWindowW(u"ZrTestWindow", u"MAIN"), window);
  EXPECT_EQ(FindWindowW(u"ZrTestWindow", u"Child"), nullptr) << "only top-level windows";
  EXPECT_EQ(FindWindowW(nullptr, u"Main"), window);

  // Drops whatever creating the windows sent to Record, so only the message sent below is
  // compared.
  gReceived.clear();
  EXPECT_EQ(SendMessageW(window, WM_USER, 40, 2), 42) << "this process's window: called directly";
  EXPECT_EQ(gReceived, std::vector<UINT>{WM_USER});

  EXPECT_TRUE(DestroyWindow(child));
  EXPECT_TRUE(DestroyWindow(window));
  // The handle stopped being valid with the first call, so destroying it again fails.
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_EQ(FindWindowW(u"ZrTestWindow", nullptr), nullptr);
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), kWinMessageNotDelivered);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(WinWindowDirectoryTest, WindowsOfEndedProcessesAreNotFound) {
  ScopedSettingsRoot root;
  ASSERT_NE(RegisterOnce(u"ZrStaleWindow"), 0);
  HWND window =
      CreateWindowExW(0, u"ZrStaleWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Rewrite the publication as if a process that has ended had made it:
  // process ids are 32-bit and the field sits after magic, format and id.
  std::filesystem::path published;
  for (const auto& entry : std::filesystem::directory_iterator(root.Path() / "windows")) {
    // The test does not know the file's name, only its extension. This root holds one window, so
    // one file matches.
    if (entry.path().extension() == ".window") published = entry.path();
  }
  ASSERT_FALSE(published.empty());
  // Opening for reading as well as writing keeps the existing content; only the four bytes written
  // below change.
  std::fstream file(published, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(16);
  // Lowest byte first this is 0x7FFFFFFE, or 2147483646, far above any process id Linux gives out.
  const char ended[4] = {'\xfe', '\xff', '\xff', '\x7f'};
  file.write(ended, 4);
  // Closing flushes the bytes to disk before the search reads the file.
  file.close();
  EXPECT_EQ(FindWindowW(u"ZrStaleWindow", nullptr), nullptr);
  EXPECT_FALSE(std::filesystem::exists(published)) << "the stale publication is removed";
  DestroyWindow(window);
}

TEST(WinWindowDirectoryTest, GetMessageDeliversUntilQuit) {
  ScopedSettingsRoot root;
  MSG message{};
  ASSERT_NE(RegisterOnce(u"ZrQuitWindow"), 0);
  HWND window =
      CreateWindowExW(0, u"ZrQuitWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SendMessageW(window, WM_USER + 1, 0, 0);  // posts WM_QUIT 7
  // The quit was posted while SendMessageW ran, so a message is already waiting and this call does
  // not block. The answer 0 is what ends an ordinary message loop.
  EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 7u);
  DestroyWindow(window);
}

}  // namespace
