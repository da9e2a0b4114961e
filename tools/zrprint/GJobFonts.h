// The engine fonts of one print job: one FONTOBJ per font file, size,
// angle and style, made on first use. A file is told apart by its identity
// (WinFileIdentity: device, inode, size and modification time) and held
// open while a font of it lives (WinHeldFile), so every spelling of its
// path names the same fonts (and the engine holds its bytes once), a file
// whose metadata alone changed is the same file, and a file deleted and
// made anew under its name is another file. Each spelling is asked about
// once a page, not at every text operation: a file replaced in the middle
// of a page is printed from the next page on (the page's later sizes are
// made of the bytes its earlier ones were), and every band of a page draws
// the same font. Fonts stay while the pages use them: after
// each page, fonts beyond kKeptJobFonts that the page did not use go to the
// driver's DrvDestroyFont and are deleted, as the engine does when an
// application's font goes away, so that a job of many sizes or files holds
// the fonts of a page or two, not of every page. Before the host disables
// the PDEV it hands every font left to DrvDestroyFont (Release).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "win32/WinHostProcess.h"
#include "zrprint/GDdiEntryPoints.h"

// The fonts a job keeps from one page to the next beyond those the page used.
inline constexpr size_t kKeptJobFonts = 32;

class GJobFonts {
 public:
  GJobFonts(int32_t xResolution, int32_t yResolution)
      : xResolution_(xResolution), yResolution_(yResolution) {}
  // Deletes the fonts left (Release was not called: the driver is gone).
  ~GJobFonts();
  GJobFonts(const GJobFonts&) = delete;
  GJobFonts& operator=(const GJobFonts&) = delete;

  // The font of that file at `points` (the em height) turned `angle`
  // degrees counter-clockwise, bold and italic as asked; null and a reason
  // when the file cannot be read as a TrueType font.
  FONTOBJ* Get(const std::string& file, double points, double angle, bool bold, bool italic,
               std::string* error);
  // A page is done (sent to the driver): the paths it named are asked about
  // again on the next page; unless the driver may still hold the page, the
  // fonts it did not use, beyond the most recently used kKeptJobFonts, go
  // to `destroy` (when given) and are deleted.
  void EndPage(DrvDestroyFontFunction destroy, bool pageMayBeHeld = false);
  // Each font to `destroy` (when given), then deleted.
  void Release(DrvDestroyFontFunction destroy);

  size_t Count() const { return fonts_.size(); }

 private:
  // The file, size, angle, bold and italic.
  using Key = std::tuple<WinFileIdentity, double, double, bool, bool>;
  struct Font {
    FONTOBJ* font = nullptr;
    uint64_t lastPage = 0;                    // the page that last used it
    std::shared_ptr<const WinHeldFile> file;  // the file it was made of
  };
  // Destroys and deletes a font.
  static void Destroy(const Font& font, DrvDestroyFontFunction destroy);
  int32_t xResolution_;
  int32_t yResolution_;
  uint64_t page_ = 1;
  WinKnownFiles files_;  // the page's spellings
  std::map<Key, Font> fonts_;
  // Fonts of a file since replaced that was known by its times (past the
  // held descriptors): kept until the driver may no longer hold them.
  std::vector<Font> replaced_;
};
