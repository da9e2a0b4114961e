// The native file functions a driver may call (ZwCreateFile and companions)
// and the run-time library's string and integer helpers, over POSIX files in
// the sandbox root (DdiSandbox.h).
//
// Every file operation is synchronous; a read or write without a byte offset
// uses and advances the handle's current position. FILE_DIRECTORY_FILE opens
// a directory (FILE_OPEN) or makes one only the user can enter (FILE_CREATE);
// deleting it on close removes it when it is empty.
// Stand-in differences: share access is not enforced; security descriptors,
// allocation sizes and extended attributes are ignored; a read-only file
// attribute at creation makes the host file read-only.
#pragma once

#include "ddi/DdiTypes.h"

// Directory access and the create option that opens a directory.
inline constexpr ACCESS_MASK FILE_LIST_DIRECTORY = 0x00000001;
inline constexpr ULONG FILE_DIRECTORY_FILE = 0x0001;

NTSTATUS ZwCreateFile(HANDLE* fileHandle, ACCESS_MASK desiredAccess,
                      OBJECT_ATTRIBUTES* objectAttributes, IO_STATUS_BLOCK* ioStatus,
                      LARGE_INTEGER* allocationSize, ULONG fileAttributes, ULONG shareAccess,
                      ULONG createDisposition, ULONG createOptions, PVOID eaBuffer, ULONG eaLength);
NTSTATUS ZwClose(HANDLE handle);
// A read at the end of the file answers STATUS_END_OF_FILE with 0 bytes.
NTSTATUS ZwReadFile(HANDLE fileHandle, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                    IO_STATUS_BLOCK* ioStatus, PVOID buffer, ULONG length,
                    LARGE_INTEGER* byteOffset, ULONG* key);
NTSTATUS ZwWriteFile(HANDLE fileHandle, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                     IO_STATUS_BLOCK* ioStatus, const void* buffer, ULONG length,
                     LARGE_INTEGER* byteOffset, ULONG* key);
// Position (FilePositionInformation) and size (FileStandardInformation).
NTSTATUS ZwQueryInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, PVOID information,
                                ULONG length, FILE_INFORMATION_CLASS informationClass);
// Sets the position (FilePositionInformation); a negative one is refused.
NTSTATUS ZwSetInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, PVOID information,
                              ULONG length, FILE_INFORMATION_CLASS informationClass);

void RtlInitAnsiString(ANSI_STRING* destination, const char* source);
void RtlInitUnicodeString(UNICODE_STRING* destination, const WCHAR* source);
// Converts through the ANSI code page; with `allocate` the buffer comes from
// the engine and RtlFreeUnicodeString gives it back.
NTSTATUS RtlAnsiStringToUnicodeString(UNICODE_STRING* destination, const ANSI_STRING* source,
                                      BOOLEAN allocate);
void RtlFreeUnicodeString(UNICODE_STRING* string);
LARGE_INTEGER RtlConvertLongToLargeInteger(LONG value);
LARGE_INTEGER RtlLargeIntegerAdd(LARGE_INTEGER a, LARGE_INTEGER b);
LARGE_INTEGER RtlLargeIntegerSubtract(LARGE_INTEGER a, LARGE_INTEGER b);
