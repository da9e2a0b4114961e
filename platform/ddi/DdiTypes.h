// The graphics engine's types and constants, as far as the driver uses them:
// the engine objects it holds by handle, the native file interface's records
// and status codes, and the engine float.
//
// Stand-in difference: the records are laid out for this platform (pointers
// are 8 bytes); nothing here is ever persisted or put on the wire.
#pragma once

#include <cstdint>

#include "win32/WinTypes.h"

using NTSTATUS = int32_t;
using ACCESS_MASK = uint32_t;
using USHORT = uint16_t;
using BOOLEAN = uint8_t;
using ULONG_PTR = uintptr_t;
using PVOID = void*;

// Engine semaphores are opaque handles (EngCreateSemaphore).
struct DdiSemaphore;
using HSEMAPHORE = DdiSemaphore*;

// A 64-bit signed integer with its two 32-bit halves.
union LARGE_INTEGER {
  struct {
    uint32_t LowPart;
    int32_t HighPart;
  } u;
  int64_t QuadPart;
};

// Counted strings: Length and MaximumLength are in bytes; Buffer need not be
// terminated.
struct ANSI_STRING {
  USHORT Length;
  USHORT MaximumLength;
  char* Buffer;
};
struct UNICODE_STRING {
  USHORT Length;
  USHORT MaximumLength;
  WCHAR* Buffer;
};

// What a native open names: the object name (an NT path) and its attributes.
struct OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  UNICODE_STRING* ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
};

// The result of a native call: its status and a count (bytes transferred, or
// what an open did).
struct IO_STATUS_BLOCK {
  NTSTATUS Status;
  ULONG_PTR Information;
};

struct FILE_POSITION_INFORMATION {
  LARGE_INTEGER CurrentByteOffset;
};
struct FILE_STANDARD_INFORMATION {
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  ULONG NumberOfLinks;
  BOOLEAN DeletePending;
  BOOLEAN Directory;
};

enum FILE_INFORMATION_CLASS : int32_t {
  FileStandardInformation = 5,
  FilePositionInformation = 14,
};

// The engine float: two 32-bit words that only the engine interprets.
struct FLOATOBJ {
  ULONG ul1;
  ULONG ul2;
};
static_assert(sizeof(FLOATOBJ) == 8, "an engine float is 8 bytes");
// A single-precision value carried as its IEEE-754 bit pattern, so that the
// driver never touches the processor's floating-point unit.
using FLOATL = uint32_t;

// Status codes.
inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001u);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008u);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);
inline constexpr NTSTATUS STATUS_END_OF_FILE = static_cast<NTSTATUS>(0xC0000011u);
inline constexpr NTSTATUS STATUS_NO_MEMORY = static_cast<NTSTATUS>(0xC0000017u);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022u);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = static_cast<NTSTATUS>(0xC0000033u);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034u);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = static_cast<NTSTATUS>(0xC0000035u);
inline constexpr NTSTATUS STATUS_OBJECT_PATH_NOT_FOUND = static_cast<NTSTATUS>(0xC000003Au);
inline constexpr NTSTATUS STATUS_FILE_IS_A_DIRECTORY = static_cast<NTSTATUS>(0xC00000BAu);

inline constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

// Access rights.
inline constexpr ACCESS_MASK DELETE = 0x00010000;
inline constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;
inline constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
inline constexpr ACCESS_MASK GENERIC_READ = 0x80000000;

// Object attributes.
inline constexpr ULONG OBJ_CASE_INSENSITIVE = 0x40;

// File attributes.
inline constexpr ULONG FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr ULONG FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr ULONG FILE_ATTRIBUTE_TEMPORARY = 0x100;

// Sharing.
inline constexpr ULONG FILE_SHARE_READ = 0x1;
inline constexpr ULONG FILE_SHARE_WRITE = 0x2;

// Create dispositions.
inline constexpr ULONG FILE_SUPERSEDE = 0;
inline constexpr ULONG FILE_OPEN = 1;
inline constexpr ULONG FILE_CREATE = 2;
inline constexpr ULONG FILE_OPEN_IF = 3;
inline constexpr ULONG FILE_OVERWRITE = 4;
inline constexpr ULONG FILE_OVERWRITE_IF = 5;

// Create options.
inline constexpr ULONG FILE_SEQUENTIAL_ONLY = 0x0004;
inline constexpr ULONG FILE_SYNCHRONOUS_IO_NONALERT = 0x0020;
inline constexpr ULONG FILE_NON_DIRECTORY_FILE = 0x0040;
inline constexpr ULONG FILE_RANDOM_ACCESS = 0x0800;
inline constexpr ULONG FILE_DELETE_ON_CLOSE = 0x1000;

// What an open did (IO_STATUS_BLOCK::Information).
inline constexpr ULONG_PTR FILE_SUPERSEDED = 0;
inline constexpr ULONG_PTR FILE_OPENED = 1;
inline constexpr ULONG_PTR FILE_CREATED = 2;
inline constexpr ULONG_PTR FILE_OVERWRITTEN = 3;

// EngAllocMem flags.
inline constexpr ULONG FL_ZERO_MEMORY = 0x1;
