// The driver library's operator new is the kernel allocator, and only inside
// the library (see fixtures/KernelScopeProbe.cpp); loading the driver library
// itself (ZR_GFX_LIBRARY) changes neither the process's allocator nor its
// class factory.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ddi/DdiObjects.h"
#include "foundation/GClassIds.h"
#include "kernel/KernelMemory.h"
#include "rw/RWCollectable.h"

extern "C" int32_t DrvProbeStart();
extern "C" void DrvProbeEnd();
extern "C" int32_t DrvProbeLiveBlocks();
extern "C" void* DrvProbeNew();
extern "C" void DrvProbeDelete(void* block);

namespace {

TEST(KernelScopeTest, OnlyTheLibrarysNewUsesTheKernelAllocator) {
  ASSERT_EQ(DrvProbeStart(), 0);
  int32_t libraryBlocks = DrvProbeLiveBlocks();
  int32_t programBlocks = KernelLiveBlockCount();

  void* inside = DrvProbeNew();
  EXPECT_EQ(DrvProbeLiveBlocks(), libraryBlocks + 1) << "the library's new is a kernel block";
  EXPECT_EQ(*static_cast<int32_t*>(inside), 42);

  auto* outside = new int32_t(7);
  EXPECT_EQ(DrvProbeLiveBlocks(), libraryBlocks + 1) << "the program's new is not";
  EXPECT_EQ(KernelLiveBlockCount(), programBlocks);
  delete outside;

  DrvProbeDelete(inside);
  EXPECT_EQ(DrvProbeLiveBlocks(), libraryBlocks);
  DrvProbeEnd();
}

// The file name of the loaded object that holds `address`; empty when none.
std::string ObjectFileOf(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

// The object file whose code made `object`: the one that holds its virtual
// table.
std::string MakerOf(const RWCollectable* object) {
  return ObjectFileOf(*reinterpret_cast<const void* const*>(object));
}

bool InDriverLibrary(const std::string& file) {
  return file.find("libzrgfx.so") != std::string::npos;
}

TEST(KernelScopeTest, TheDriverLibraryKeepsItsAllocatorAndItsClassesToItself) {
  std::unique_ptr<RWCollectable> before(rwCreateFromFactory(ClassId::GBinaryData));
  ASSERT_NE(before, nullptr);
  const std::string program = MakerOf(before.get());
  ASSERT_FALSE(InDriverLibrary(program));

  // Loaded and started as the engine does it, so that the library's own
  // classes, services object and port registrations all exist meanwhile.
  void* driver = dlopen(ZR_GFX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver, nullptr) << dlerror();
  auto enable =
      reinterpret_cast<BOOL (*)(ULONG, ULONG, DRVENABLEDATA*)>(dlsym(driver, "DrvEnableDriver"));
  auto disable = reinterpret_cast<void (*)()>(dlsym(driver, "DrvDisableDriver"));
  ASSERT_NE(enable, nullptr);
  ASSERT_NE(disable, nullptr);
  DRVENABLEDATA entries{};
  EXPECT_EQ(enable(DDI_DRIVER_VERSION_NT4, sizeof entries, &entries), TRUE);
  // A look-up through the library's handle searches the library first.
  const std::string libraryNew = ObjectFileOf(dlsym(driver, "_Znwm"));
  EXPECT_FALSE(libraryNew.empty());
  EXPECT_FALSE(InDriverLibrary(libraryNew)) << "the library exports its operator new";
  EXPECT_FALSE(InDriverLibrary(ObjectFileOf(dlsym(RTLD_DEFAULT, "_Znwm"))));
  std::unique_ptr<RWCollectable> loaded(rwCreateFromFactory(ClassId::GBinaryData));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(MakerOf(loaded.get()), program) << "the library's classes replaced the program's";
  disable();
  ASSERT_EQ(dlclose(driver), 0);

  std::unique_ptr<RWCollectable> after(rwCreateFromFactory(ClassId::GBinaryData));
  ASSERT_NE(after, nullptr) << "unloading the library removed the program's class";
  EXPECT_EQ(MakerOf(after.get()), program);
}

}  // namespace
