// GDynamicLibrary: a persistable handle on an add-on library named by a wide
// file name.
//
// The library is loaded on first need (Load or CallProc) and released by
// Unload, by a restore or by the destructor. Only a bare file name is loaded,
// from the driver's own directory (WinIsBareFileName): Load refuses any
// other name without asking the loader, and a restore that reads one fails
// the stream and leaves the object as it was, so a name from outside bytes
// can never reach another file. Restoring never loads anything.
//
// Entry points called through CallProc follow one contract:
//   extern "C" uintptr_t Entry(const uintptr_t* arguments, size_t count);
// `arguments` points at the caller's further arguments, each widened to a
// uintptr_t, and `count` says how many there are. With no further arguments
// the pointer is still valid but the entry must not read through it.
//
// Copies take the name but not the module: a copy loads the library again on
// its own first use, and every object releases exactly the loads it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/GObjectBase.h"
#include "rw/RWWString.h"
#include "win32/WinLoader.h"

using GLibraryEntry = uintptr_t (*)(const uintptr_t* arguments, size_t count);

class GDynamicLibrary : public GObjectBase {
  G_DECLARE_COLLECTABLE(GDynamicLibrary)

 public:
  static constexpr RWClassID kClassId = ClassId::GDynamicLibrary;

  GDynamicLibrary() = default;
  explicit GDynamicLibrary(const RWWString& fileName);
  GDynamicLibrary(const GDynamicLibrary& other);
  // Releases this object's module first; the result is not loaded.
  GDynamicLibrary& operator=(const GDynamicLibrary& other);
  ~GDynamicLibrary() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  // Takes the stored name and releases the module: the result is not loaded.
  // A stored name that is neither empty nor bare fails the stream and
  // changes nothing.
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Equal root parts, names, loaded flags and modules.
  int IsSame(const GObjectBase& other) const override;

  // Loads the library unless loaded; returns the loaded flag (a failed load is
  // tried again next time). 0 for a name that is not bare.
  int32_t Load();
  // Releases the module: the release's result (nonzero on success), or 0 when
  // nothing was loaded.
  int32_t Unload();
  int32_t IsLoaded() const { return loaded_; }
  const RWWString& GetFileName() const { return fileName_; }

  // Loads when needed and calls the entry `entryName` with the further
  // arguments (integers, enumerations or pointers). 0 when the library cannot
  // be loaded or has no such entry; otherwise what the entry returns.
  template <typename... Arguments>
  uintptr_t CallProc(const char* entryName, Arguments... arguments) {
    // One spare slot so that the pointer is valid with no arguments.
    const uintptr_t slots[sizeof...(Arguments) + 1] = {ToSlot(arguments)..., 0};
    return CallProcWith(entryName, slots, sizeof...(Arguments));
  }
  uintptr_t CallProcWith(const char* entryName, const uintptr_t* arguments, size_t count);

 private:
  template <typename T>
  static uintptr_t ToSlot(T value) {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<uintptr_t>(value);
    } else if constexpr (std::is_null_pointer_v<T>) {
      return 0;
    } else {
      static_assert(std::is_integral_v<T> || std::is_enum_v<T>,
                    "CallProc passes integers, enumerations and pointers only");
      return static_cast<uintptr_t>(value);
    }
  }

  RWWString fileName_;
  int32_t loaded_ = 0;
  HMODULE module_ = nullptr;
};
