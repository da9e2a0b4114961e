// A binary file of fixed-width little-endian items (the portable encoding), with
// random access. Objects are saved to it through the same pointer form as to a
// virtual stream (see RWCollectable.h).
// Stand-in difference: the constructor opens an existing file for update and
// creates a missing one; the mode argument "rb" opens read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

class RWFile {
 public:
  explicit RWFile(const char* name, const char* mode = nullptr);
  ~RWFile();
  RWFile(const RWFile&) = delete;
  RWFile& operator=(const RWFile&) = delete;

  bool isValid() const;
  const char* GetName() const { return name_.c_str(); }
  static bool Exists(const char* name);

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

  // The byte stream beneath, for the pointer form.
  std::fstream& stream() { return file_; }

 private:
  std::string name_;
  std::fstream file_;
  bool readOnly_ = false;
};
