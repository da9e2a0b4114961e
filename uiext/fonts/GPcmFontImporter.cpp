// The cartridge (PCM) import of GFontConversion.h: its layout is read there;
// here each embedded PFM is written to a temporary file, converted and added
// to the description writer.
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

#include "device/GOSFactory.h"
#include "device/GUIDriverContext.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "uiext/fonts/GFontConversion.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "win32/WinCopyFile.h"
#include "win32/WinFiles.h"

namespace {

// The name each embedded font is written under goes into its partial file's.
constexpr char kTemporaryName[] = "PCM.PFM";

}  // namespace

GPcmFontImporter::GPcmFontImporter(const RWWString& path, GFontDescriptionWriter* writer,
                                   GFontInstallReport* report, GUIDriverContext* context)
    : GFontSourceFile(path), writer_(writer), context_(context), report_(report) {}

GPcmFontImporter::~GPcmFontImporter() = default;

int32_t GPcmFontImporter::Convert() {
  std::vector<uint8_t> bytes;
  Layout layout;
  {
    RWFile file(WinFilePathOf(path_.data()).c_str(), "rb");
    const uint64_t size = file.isValid() ? file.Size() : 0;
    if (file.isValid() && size <= kMaxFileSize) bytes.resize(static_cast<size_t>(size));
    const bool read = file.isValid() && size <= kMaxFileSize &&
                      (size == 0 || (file.SeekTo(0) && file.Read(bytes.data(), bytes.size())));
    if (!read || !ReadLayout(bytes.data(), bytes.size(), &layout) || layout.fonts.empty()) {
      // Nothing in it could be tried: the cartridge file itself is reported.
      if (report_ != nullptr) report_->AddUnreadable(path_);
      return 0;
    }
  }
  NarrowToWide(layout.title, title_);
  int32_t converted = 0;
  for (auto [offset, length] : layout.fonts) {
    if (ConvertEmbedded(bytes.data() + offset, length) == 0) break;
    ++converted;
  }
  if (converted == 0) return 0;
  if (writer_ != nullptr) writer_->SetDescription(title_);
  return 1;
}

int32_t GPcmFontImporter::ConvertEmbedded(const uint8_t* bytes, size_t size) {
  GOSFactory* factory = GetOSFactory();
  spoolFolder_ = factory != nullptr ? factory->GetTempDirectory(context_) : RWWString();
  if (spoolFolder_.isNull()) {
    writeFailure_ = ENOENT;
    return 0;
  }
  const std::filesystem::path path =
      WinPartialFileBeside(std::filesystem::path(NarrowOf(spoolFolder_).str()) / kTemporaryName);
  const RWWString name(RWUtf8ToUtf16(path.string()));
  int failure = 0;
  if (!WinWriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes), size),
                         &failure)) {
    RWFile::Remove(path.c_str());
    writeFailure_ = failure != 0 ? failure : EIO;
    return 0;
  }
  GPfmFontConverter converter(name, context_);
  converter.SetShownPath(path_);
  const int32_t result = converter.Convert();
  // The temporary file is not needed once the font is read.
  RWFile::Remove(path.c_str());
  if (result == 1) {
    if (writer_ != nullptr) {
      writer_->AddRecord(converter.GetFaceName(), converter.GetDeviceName(),
                         converter.GetRecord().data());
    }
    if (converter.HasScreenFont() == 0 && report_ != nullptr) {
      report_->AddNoScreenFont(converter.GetDisplayText());
    }
    return 1;
  }
  if (report_ != nullptr) {
    if (converter.HasFaceName() != 0) {
      report_->AddNotConvertible(converter.GetDisplayText());
    } else {
      report_->AddUnreadable(converter.GetDisplayText());
    }
  }
  return 0;
}
