// Windows and window messages as far as programs talk to each other through
// them: window classes, top-level windows found by class and title, message
// numbers registered by name, and messages sent to a window of this or of
// another process.
//
// Stand-in difference: there is no desktop. A top-level window (one without a
// parent) is published under the settings root (windows/<id>.window: its id,
// its process, its class and its title), and the registered message numbers are kept in
// windows/messages; both are read and rewritten under the file lock
// windows/.lock and replaced in one rename, so every process sharing the root
// sees the same windows and numbers. FindWindowW skips, and removes, windows
// whose process no longer runs.
//
// A message sent to a window of another process is one fixed-size frame to
// that process's local socket under the settings root (sockets/<process>.sock,
// mode 0600, so only the user who runs the process can send it messages; the
// root's path must fit a socket address, 107 bytes), and the answer is one
// fixed-size frame awaited at most WinSetSendMessageTimeout's bound. Frames
// are little-endian:
//   message (40 bytes): "ZRWM", format 2, window id (64), message (32),
//                       0 (32), wParam (64), lParam (64);
//   answer (24 bytes):  "ZRWA", format 2, window id (64), result (64).
// The receiving process hands such a message to the window's procedure while
// it waits in GetMessageW, as Windows delivers a sent message to a thread that
// retrieves messages; a process that never does so never answers.
#pragma once

#include <cstdint>
#include <string>

#include "win32/WinDriverUI.h"
#include "win32/WinTypes.h"

using UINT = uint32_t;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HANDLE hInstance;
  HANDLE hIcon;
  HANDLE hCursor;
  HANDLE hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_USER = 0x0400;

// Registered message numbers lie in this range.
inline constexpr UINT kWinFirstRegisteredMessage = 0xC000;
inline constexpr UINT kWinLastRegisteredMessage = 0xFFFF;

// What SendMessageW answers when the message was not delivered or no valid
// answer came back in time. Stand-in difference: callers of this system read
// an answer of 0 as the receiver's success, so a message that never arrived
// must not look like one.
inline constexpr LRESULT kWinMessageNotDelivered = -1;

// Registers a class of this process (class names compare with ASCII letter
// case ignored); a nonzero atom, or 0 with ERROR_INVALID_PARAMETER for a
// missing name or procedure and ERROR_FILE_EXISTS (as Windows' "class already
// exists") for a name registered before.
ATOM RegisterClassW(const WNDCLASSW* windowClass);

// Makes a window of a class this process registered; without `parent` it is a
// top-level window and is published. Position, size, style, menu, instance
// and `param` are kept nowhere. Null with ERROR_INVALID_PARAMETER for an
// unknown class, or with the failing call's error when the window cannot be
// published.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HANDLE menu, HANDLE instance,
                     void* param);

// Destroys a window of this process and withdraws its publication; FALSE
// with ERROR_INVALID_WINDOW_HANDLE for anything else.
BOOL DestroyWindow(HWND window);

// A top-level window of any process with that class (null: any class) and
// title (null: any title), both compared with ASCII letter case ignored; null
// when there is none. The same window always gives the same handle in one
// process.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// The number registered for `name` (ASCII letter case ignored) in any process
// sharing the settings root, registering the next free one when there is
// none; 0 for a null or empty name, when the range is used up or the
// numbers cannot be stored.
UINT RegisterWindowMessageW(LPCWSTR name);

// Calls the window's procedure and answers its result: directly for a window
// of this process, through the window's process otherwise.
// kWinMessageNotDelivered with ERROR_INVALID_WINDOW_HANDLE for a handle that
// is no window, or with ERROR_TIMEOUT when the other process did not take the
// message or gave no valid answer within the bound.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for this thread's next message. Stand-in difference: the only message
// a queue holds is WM_QUIT (PostQuitMessage), answered with 0; while waiting,
// messages other processes send to this process's windows are delivered (see
// above). -1 when nothing can ever arrive (no top-level window of this
// process and no WM_QUIT).
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);

// Puts WM_QUIT with `exitCode` in wParam into this thread's queue.
void PostQuitMessage(int exitCode);

// Stand-in only: dialogs and controls live in the user-interface stand-in's
// window model, a library above this one. When it loads it installs these
// hooks, and SendMessageW and DestroyWindow hand it every handle that is not
// one of the windows made here or found in another process.
struct WinWindowModelHooks {
  bool (*owns)(HWND window);
  LRESULT (*send)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL (*destroy)(HWND window);
};
// Installs (or with null, removes) the window model's hooks.
void WinSetWindowModelHooks(const WinWindowModelHooks* hooks);

// Stand-in only: the bound on SendMessageW's wait for another process, in
// milliseconds (5000 at start); answers the bound before.
DWORD WinSetSendMessageTimeout(DWORD milliseconds);

// Stand-in only: how this process answers messages from other processes, so
// that tests can check callers against a receiver that misbehaves.
inline constexpr DWORD kWinAnswerNormally = 0;
// An answer frame of the right size that is not an answer.
inline constexpr DWORD kWinAnswerGarbled = 1;
void WinSetSentMessageAnswers(DWORD mode);

// Why this thread's last call that publishes, finds or registers through
// the settings root's windows/ or sockets/ folder found no folder to use
// (the folder refused, "the folder '<root>/windows' of the settings root is
// a symbolic link, which is never followed"; its lock or its messages file
// refused); empty when none was refused yet.
std::string WinWindowDirectoryFailure();
