// A binary file of fixed-width little-endian items (the portable encoding), with
// random access. Objects are saved to it through the same pointer form as to a
// virtual stream (see RWCollectable.h).
// Stand-in difference: the constructor opens an existing file for update and
// creates a missing one; the mode argument "rb" opens read-only.
//
// Where the bytes live: the host's files by default. A library with a file
// layer of its own (the graphics driver, whose files go through the engine)
// installs an RWFileSystem for the whole process with RWFile::SetFileSystem;
// every file opened afterwards, and Exists and Remove, go through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// How a file is opened: read only; read and write, keeping the content;
// read and write, created or emptied.
enum class RWFileAccess { kRead, kUpdate, kTruncate };

// Installed file systems live as long as the process or library that
// installs them (their destructor is not virtual: RWFile never deletes one).
class RWFileSystem {
 public:
  // The file's bytes, positioned at 0, or null when it cannot be opened.
  // kRead and kUpdate need an existing file; kTruncate creates or empties.
  virtual std::unique_ptr<std::streambuf> Open(const char* name, RWFileAccess access) = 0;
  // True for an existing regular file.
  virtual bool Exists(const char* name) = 0;
  // Deletes the file; false when there was none or it could not be deleted.
  virtual bool Remove(const char* name) = 0;
  // Creates an empty file only the user can read and write; false when any
  // entry of that name exists (so of racing callers exactly one succeeds) or
  // it cannot be made.
  virtual bool CreateNew(const char* name) = 0;
  // Creates a directory only the user can enter; false when any entry of
  // that name exists or it cannot be made (its parent must exist).
  virtual bool MakeDirectory(const char* name) = 0;
  // Deletes an empty directory; false otherwise.
  virtual bool RemoveDirectory(const char* name) = 0;

 protected:
  ~RWFileSystem() = default;
};

class RWFile {
 public:
  explicit RWFile(const char* name, const char* mode = nullptr);
  ~RWFile();
  RWFile(const RWFile&) = delete;
  RWFile& operator=(const RWFile&) = delete;

  bool isValid() const;
  const char* GetName() const { return name_.c_str(); }
  static bool Exists(const char* name);
  // Deletes the named file; false when nothing was deleted.
  static bool Remove(const char* name);
  // The file system's CreateNew, MakeDirectory and RemoveDirectory; false for
  // an empty name.
  static bool CreateNew(const char* name);
  static bool MakeDirectory(const char* name);
  static bool RemoveDirectory(const char* name);

  // Installs the process's file system (null: the host's files again) and
  // answers the one installed before. Files already open keep theirs.
  static RWFileSystem* SetFileSystem(RWFileSystem* system);
  // The file system in force.
  static RWFileSystem& FileSystem();

  bool Read(char& v);
  bool Read(unsigned char& v);
  bool Read(int16_t& v);
  bool Read(uint16_t& v);
  bool Read(int32_t& v);
  bool Read(uint32_t& v);
  bool Read(float& v);
  bool Read(void* bytes, size_t n);

  bool Write(char v);
  bool Write(unsigned char v);
  bool Write(int16_t v);
  bool Write(uint16_t v);
  bool Write(int32_t v);
  bool Write(uint32_t v);
  bool Write(float v);
  bool Write(const void* bytes, size_t n);

  bool SeekTo(uint64_t offset);
  bool SeekToBegin() { return SeekTo(0); }
  bool SeekToEnd();
  uint64_t CurOffset();
  uint64_t Size();
  bool IsEmpty() { return Size() == 0; }
  bool Eof();
  bool Flush();
  bool Error() const;
  void ClearError();
  bool Erase();  // truncates the file to zero length
  void Close();  // isValid() is false afterwards

  // The byte stream beneath, for the pointer form.
  std::iostream& stream() { return stream_; }

 private:
  void Open(RWFileAccess access);

  std::string name_;
  std::unique_ptr<std::streambuf> buffer_;
  std::iostream stream_{nullptr};
  bool readOnly_ = false;
};
