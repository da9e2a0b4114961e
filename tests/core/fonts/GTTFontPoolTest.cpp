#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "assembly/GOSFactoryUser.h"
#include "device/GMassStorageFonts.h"
#include "device/GOSFactory.h"
#include "fonts/GTTFontFile.h"
#include "fonts/GTTFontFileImpBase.h"
#include "rw/RWvstream.h"

namespace {

const std::string kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kFontId = 7;
constexpr uint32_t kDeviceA = 101;
constexpr uint32_t kDeviceB = 102;

RWWString FontName() { return RWWString(std::u16string(kFontPath.begin(), kFontPath.end())); }

// Installs a user-mode services object (so that the pool and the readers get
// real recursive locks) unless one is installed, and removes it afterwards.
class GTTFontPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetOSFactory() == nullptr) {
      installed_ = new GOSFactoryUser;
      SetOSFactory(installed_);
      SetOSFactoryLock(installed_->CreateLock());
    }
    pool_ = std::make_unique<GTTFontPoolBase>();
  }
  void TearDown() override {
    pool_.reset();
    delete installed_;
  }

  GOSFactoryUser* installed_ = nullptr;
  std::unique_ptr<GTTFontPoolBase> pool_;
};

using Handle = std::unique_ptr<GTTFontFile>;

TEST_F(GTTFontPoolTest, DevicesShareOneReaderUntilTheLastHandleGoes) {
  Handle first(pool_->OpenFontFile(kFontId, FontName()));
  Handle second(pool_->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  GTTFontFileImpBase* reader = first->GetReader();
  EXPECT_EQ(second->GetReader(), reader);
  EXPECT_EQ(reader->GetUseCount(), 2);
  EXPECT_EQ(pool_->GetLiveReaderCount(), 1u);

  // Both handles read through the shared reader.
  uint16_t count = 0;
  EXPECT_NE(first->GetGlyphCount(nullptr, &count), 0);
  EXPECT_GT(count, 100u);
  EXPECT_NE(second->CharToGlyph(nullptr, 0, u'A', GTTFontFileImpBase::kCharsetUnicode), 0u);
  EXPECT_EQ(reader->IsLocked(), 0);

  first.reset();
  EXPECT_EQ(reader->GetUseCount(), 1);
  EXPECT_EQ(pool_->GetLiveReaderCount(), 1u);
  second.reset();  // frees the reader (the sanitizer catches any later use)
  EXPECT_EQ(pool_->GetLiveReaderCount(), 0u);

  // A later request builds a fresh reader.
  Handle again(pool_->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetReader()->GetUseCount(), 1);

  EXPECT_EQ(pool_->OpenFontFile(8, RWWString(u"/nonexistent/font.ttf")), nullptr);
  EXPECT_EQ(pool_->GetLiveReaderCount(), 1u);
}

TEST_F(GTTFontPoolTest, ThreadsOpeningAndReleasingLeaveNoReaderBehind) {
  Handle kept(pool_->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(kept, nullptr);
  auto work = [this] {
    for (int i = 0; i < 40; ++i) {
      Handle handle(pool_->OpenFontFile(kFontId, FontName()));
      ASSERT_NE(handle, nullptr);
      uint16_t count = 0;
      handle->GetGlyphCount(nullptr, &count);
    }
  };
  std::thread a(work);
  std::thread b(work);
  a.join();
  b.join();
  EXPECT_EQ(kept->GetReader()->GetUseCount(), 1);
  kept.reset();
  EXPECT_EQ(pool_->GetLiveReaderCount(), 0u);
}

TEST_F(GTTFontPoolTest, MarkedReaderOutlivesItsHandlesUntilReleaseOwner) {
  Handle handle(pool_->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(handle, nullptr);
  GTTFontFileImpBase* reader = handle->GetReader();
  EXPECT_EQ(handle->MarkForSpool(kDeviceA), 1);
  EXPECT_EQ(handle->MarkForSpool(kDeviceA), 1);  // registered once
  EXPECT_EQ(pool_->Contains(kFontId), 1);
  EXPECT_EQ(reader->IsPendingFor(kDeviceA), 1);
  EXPECT_EQ(reader->GetUseCount(), 2);

  handle.reset();
  EXPECT_EQ(reader->GetUseCount(), 1);  // the dictionary's use
  EXPECT_EQ(pool_->Contains(kFontId), 1);

  // A device that holds nothing of it releases nothing while another holds it.
  reader->AddHolder(kDeviceB);
  pool_->ReleaseOwner(kDeviceA);
  EXPECT_EQ(pool_->Contains(kFontId), 1);
  pool_->ReleaseOwner(kDeviceB);
  EXPECT_EQ(pool_->Contains(kFontId), 0);
  EXPECT_EQ(pool_->GetLiveReaderCount(), 0u);
}

TEST_F(GTTFontPoolTest, LookupReleaseAndReleaseAll) {
  Handle handle(pool_->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(handle, nullptr);
  GTTFontFileImpBase* reader = handle->GetReader();
  EXPECT_EQ(pool_->Lookup(kFontId, 0), nullptr);  // not registered yet
  EXPECT_EQ(pool_->Register(reader), 1);
  EXPECT_EQ(pool_->Register(reader), 1);
  EXPECT_EQ(reader->GetUseCount(), 2);

  const uint32_t revision = reader->GetRevision();
  EXPECT_EQ(pool_->Lookup(kFontId, revision + 1), nullptr);  // only an older revision
  {
    // Lookup adds a use for the caller.
    ASSERT_EQ(pool_->Lookup(kFontId, revision), reader);
    EXPECT_EQ(reader->GetUseCount(), 3);
    GTTFontFile extra(pool_.get(), reader);
    EXPECT_EQ(reader->GetUseCount(), 4);
    EXPECT_EQ(pool_->Release(kFontId), 1);  // the dictionary's use
    EXPECT_EQ(pool_->Release(kFontId), 0);
    EXPECT_EQ(reader->GetUseCount(), 3);
    EXPECT_EQ(pool_->Register(reader), 1);
    EXPECT_EQ(reader->GetUseCount(), 4);
    reader->SetUseCount(3);  // give back the use Lookup added
  }
  EXPECT_EQ(reader->GetUseCount(), 2);
  handle.reset();
  EXPECT_EQ(reader->GetUseCount(), 1);
  pool_->ReleaseAllReaders();  // the last use: the reader goes
  EXPECT_EQ(pool_->Contains(kFontId), 0);
  EXPECT_EQ(pool_->GetLiveReaderCount(), 0u);
}

TEST_F(GTTFontPoolTest, ClearEmptiesThePoolAndResetsTheStamp) {
  EXPECT_EQ(pool_->NextStamp(), 0u);
  EXPECT_EQ(pool_->NextStamp(), 1u);
  Handle handle(pool_->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(handle, nullptr);
  handle->MarkForSpool(kDeviceA);
  GTTFontFileImpBase* reader = handle->GetReader();

  EXPECT_EQ(reader->GetUseCount(), 2);

  pool_->Clear();
  EXPECT_EQ(pool_->NextStamp(), 0u);
  EXPECT_EQ(pool_->Contains(kFontId), 0);
  EXPECT_EQ(pool_->GetLiveReaderCount(), 0u);

  // Clear takes the dictionary's use away: the reader stays the handle's and
  // goes with it (the leak checker sees a reader left behind).
  EXPECT_EQ(reader->GetUseCount(), 1);
  uint16_t count = 0;
  EXPECT_NE(handle->GetGlyphCount(nullptr, &count), 0);
  handle.reset();

  // A reader that only the dictionary still uses goes at once.
  Handle spooled(pool_->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(spooled, nullptr);
  spooled->MarkForSpool(kDeviceA);
  spooled.reset();
  EXPECT_EQ(pool_->Contains(kFontId), 1);
  pool_->Clear();
  EXPECT_EQ(pool_->Contains(kFontId), 0);

  // The driver server's entry point reaches the installed pool.
  GTTFontPoolBase::Instance().NextStamp();
  GTTFontPoolBase::Instance().Clear();
  EXPECT_EQ(GTTFontPoolBase::Instance().NextStamp(), 0u);
  GTTFontPoolBase::DestroyInstance();
}

std::string Save(const GTTFontFile& handle) {
  std::stringstream bytes;
  RWvostream out(bytes);
  handle.saveGuts(out);
  out << uint32_t{0xC0FFEE};  // a word that follows the handle
  return bytes.str();
}

// Restores a handle and checks that exactly its own words were read.
Handle Restore(const std::string& bytes) {
  std::stringstream in(bytes);
  RWvistream stream(in);
  Handle handle(new GTTFontFile);
  handle->restoreGuts(stream);
  uint32_t trailer = 0;
  stream >> trailer;
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(trailer, 0xC0FFEEu);
  return handle;
}

TEST_F(GTTFontPoolTest, HandlesPersistByFontIdAndRevision) {
  // The handles restore against the installed pool.
  GTTFontPoolBase* pool = pool_.release();
  GTTFontPoolBase::Install(pool);

  Handle handle(pool->OpenFontFile(kFontId, FontName()));
  ASSERT_NE(handle, nullptr);
  GTTFontFileImpBase* reader = handle->GetReader();
  handle->SetId(33);
  handle->MarkForSpool(kDeviceA);
  const std::string stored = Save(*handle);
  EXPECT_EQ(stored.size(), handle->binaryStoreSize() + 4);

  {
    Handle restored = Restore(stored);
    EXPECT_EQ(restored->GetReader(), reader);
    EXPECT_EQ(reader->GetUseCount(), 3);
    EXPECT_EQ(restored->IsSame(*handle), 1);
  }
  EXPECT_EQ(reader->GetUseCount(), 2);

  // The stored revision is above the pooled reader's: no reader.
  std::string ahead = stored;
  const uint32_t aheadRevision = reader->GetRevision() + 1;
  for (int i = 0; i < 4; ++i) {
    ahead[ahead.size() - 8 + i] = static_cast<char>((aheadRevision >> (8 * i)) & 0xFF);
  }
  {
    Handle restored = Restore(ahead);
    EXPECT_EQ(restored->GetReader(), nullptr);
  }
  // Once the pooled reader has reached it, the same bytes find it.
  reader->BumpRevision();
  {
    Handle restored = Restore(ahead);
    EXPECT_EQ(restored->GetReader(), reader);
  }
  EXPECT_EQ(reader->GetUseCount(), 2);
  // A font ID the dictionary no longer holds: no reader.
  EXPECT_EQ(pool->Release(kFontId), 1);
  {
    Handle restored = Restore(stored);
    EXPECT_EQ(restored->GetReader(), nullptr);
    EXPECT_EQ(restored->IsSame(*handle), 0);
  }

  // A handle without a reader stores its version alone and restores without
  // reading further.
  GTTFontFile empty;
  empty.SetId(12);
  const std::string bare = Save(empty);
  EXPECT_EQ(bare.size(), empty.binaryStoreSize() + 4);
  EXPECT_EQ(empty.binaryStoreSize() + 8, handle->binaryStoreSize());
  Handle restoredBare = Restore(bare);
  EXPECT_EQ(restoredBare->GetReader(), nullptr);
  EXPECT_EQ(restoredBare->IsSame(empty), 1);

  // A copy keeps the identity only.
  GTTFontFile copy(*handle);
  EXPECT_EQ(copy.GetReader(), nullptr);

  handle.reset();
  EXPECT_EQ(pool->GetLiveReaderCount(), 0u);
  GTTFontPoolBase::DestroyInstance();
}

TEST_F(GTTFontPoolTest, UnknownVersionFailsTheStream) {
  GTTFontFile sample;
  std::string bytes = Save(sample);
  std::stringstream in(bytes);
  RWvistream stream(in);
  GObjectBase base;
  base.restoreGuts(stream);  // skip the root level
  const std::string root = bytes.substr(0, static_cast<size_t>(in.tellg()));
  std::string damaged = root + std::string("\x05\x00\x00\x00", 4);
  std::stringstream bad(damaged);
  RWvistream badStream(bad);
  GTTFontFile restored;
  restored.restoreGuts(badStream);
  EXPECT_FALSE(badStream.good());
  EXPECT_EQ(restored.GetReader(), nullptr);
}

}  // namespace
