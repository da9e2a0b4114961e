// The cartridge (PCM) import of GFontConversion.h: its layout is read there;
// here each embedded PFM is written to a temporary file, converted and added
// to the description writer.
#include <vector>

#include "device/GOSFactory.h"
#include "device/GUIDriverContext.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "uiext/GFontConversion.h"
#include "uiext/GFontDescriptionWriter.h"
#include "win32/WinCopyFile.h"

namespace {

constexpr char16_t kTemporaryTemplate[] = u"PCM&&&&&.PFM";

RWCString Narrowed(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow;
}

}  // namespace

GPcmFontImporter::GPcmFontImporter(const RWWString& path, GFontDescriptionWriter* writer,
                                   GFontInstallReport* report, GUIDriverContext* context)
    : GFontSourceFile(path), writer_(writer), context_(context), report_(report) {}

GPcmFontImporter::~GPcmFontImporter() = default;

// Returns 1 when at least one embedded font was converted. The loop stops at the first failure: if
// the second of three fonts fails, the third is not tried, yet the result is 1.
int32_t GPcmFontImporter::Convert() {
  std::vector<uint8_t> bytes;
  {
    RWFile file(WinFilePathOf(path_.data()).c_str(), "rb");
    if (!file.isValid()) return 0;
    const uint64_t size = file.Size();
    // Checked before the buffer is sized, so an oversized file is refused without allocating for
    // it.
    if (size > kMaxFileSize) return 0;
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips the read and is left for ReadLayout to judge.
    if (size != 0 && (!file.SeekTo(0) || !file.Read(bytes.data(), bytes.size()))) return 0;
  }
  Layout layout;
  if (!ReadLayout(bytes.data(), bytes.size(), &layout)) return 0;
  NarrowToWide(layout.title, title_);
  int32_t converted = 0;
  for (auto [offset, length] : layout.fonts) {
    // Offset and length are used as they come, so ReadLayout has to keep them within the buffer.
    if (ConvertEmbedded(bytes.data() + offset, length) == 0) break;
    ++converted;
  }
  if (converted == 0) return 0;
  if (writer_ != nullptr) writer_->SetDescription(title_);
  return 1;
}

// Goes through a temporary file because GPfmFontConverter takes a file name, not a buffer.
int32_t GPcmFontImporter::ConvertEmbedded(const uint8_t* bytes, size_t size) {
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return 0;
  const RWWString directory = factory->GetTempDirectory(context_);
  const RWWString name = factory->MakeTemporaryName(directory, RWWString(kTemporaryTemplate), 0);
  if (name.isNull()) return 0;
  const RWCString path = Narrowed(name);
  {
    RWFile file(path.data());
    const bool written = file.isValid() && file.Write(bytes, size) && file.Flush();
    // Closed before the file is removed or opened again by name; a failed Flush counts as a failed
    // write.
    file.Close();
    if (!written) {
      RWFile::Remove(path.data());
      return 0;
    }
  }
  GPfmFontConverter converter(name, context_);
  const int32_t result = converter.Convert();
  // The temporary file is not needed once the font is read.
  RWFile::Remove(path.data());
  if (result == 1) {
    if (writer_ != nullptr) {
      writer_->AddRecord(converter.GetFaceName(), converter.GetDeviceName(),
                         converter.GetRecord().data());
    }
    // A missing screen font is only reported; the font still counts as converted.
    if (converter.HasScreenFont() == 0 && report_ != nullptr) {
      report_->AddNoScreenFont(converter.GetDisplayText());
    }
    return 1;
  }
  if (report_ != nullptr) {
    // With a face name the font was at least identified, so it is reported as not convertible;
    // without one it is reported as unreadable.
    if (converter.HasFaceName() != 0) {
      report_->AddNotConvertible(converter.GetDisplayText());
    } else {
      report_->AddUnreadable(converter.GetDisplayText());
    }
  }
  return 0;
}
