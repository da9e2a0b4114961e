// The font installer's converters: font metric files the user picks become
// records of a font DIMM's description file (GFontDescriptionWriter).
//
// GPfmFontConverter reads one printer font metrics (PFM) file and builds one
// description record from it: the face name, the printer's selection string
// for the font (its device name), weight, style, pitch and family, height and
// two symbol-set codes. After a successful conversion the outside converter
// zrfontcv (libzrfontcv.so in the driver directory) is asked for the screen
// font's name, and the screen's font families are searched for it.
//
// GPcmFontImporter reads a cartridge metrics (PCM) file, a title and a run of
// embedded PFM files, and converts each embedded PFM through a temporary
// file into records of the writer.
//
// Bad input: every read of a PFM lies inside the file (files of 64535 bytes
// or more are refused), and the PCM's offsets and each embedded size are
// checked against the file. A file that cannot be used gives result 0 and
// says why only through its display text and the report lists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GFontDescriptionWriter;
class GUIDriverContext;

// Where an installation collects the files it could not use.
class GFontInstallReport {
 public:
  virtual ~GFontInstallReport() = default;
  // Files that cannot be read as fonts.
  virtual void AddUnreadable(const RWWString& text) = 0;
  // Files whose face name was read but that cannot be converted.
  virtual void AddNotConvertible(const RWWString& text) = 0;
  // Converted fonts for which the screen has no font family of that name.
  virtual void AddNoScreenFont(const RWWString& text) = 0;
};

// A font source file and the record made from it.
class GFontSourceFile {
 public:
  explicit GFontSourceFile(const RWWString& path);
  GFontSourceFile(const GFontSourceFile&) = delete;
  GFontSourceFile& operator=(const GFontSourceFile&) = delete;
  virtual ~GFontSourceFile();

  // 1 when a record was built.
  virtual int32_t Convert() = 0;
  // The record (fixed part, codes, face name and device name), empty before
  // a successful Convert.
  virtual const std::vector<uint8_t>& GetRecord() const;
  virtual const RWWString& GetPath() const;
  virtual const RWWString& GetFaceName() const;
  virtual const RWWString& GetDeviceName() const;
  virtual void FreeRecord();
  // A zeroed record buffer of `size` bytes in place of any earlier one; 1
  // when it was obtained, 0 when memory ran out.
  virtual int32_t AllocateRecord(size_t size);

 protected:
  RWWString path_;
  RWWString faceName_;
  RWWString deviceName_;
  std::vector<uint8_t> record_;
};

// What one PFM yields, read from its bytes alone.
struct GPfmFont {
  // How the selection string selects the font.
  static constexpr int32_t kSelectionNone = 3;
  static constexpr int32_t kSelectionEscape = 0;  // a PCL 5 escape sequence
  static constexpr int32_t kSelectionXL = 1;      // a PCL XL "!" string

  bool faceRead = false;  // the face name was read (the file is a font)
  // The selection string was found but the printer's language or its form
  // refuses it.
  bool selectionRefused = false;
  RWCString faceName;
  RWCString selection;   // the accepted selection string
  RWCString deviceName;  // the part of it the printer selects the font by
  int32_t selectionKind = kSelectionNone;
  bool postScript = false;
  uint32_t extensionTable = 0;  // where the PFM extension table starts
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t pitchAndFamily = 0;
  uint16_t pixelHeight = 0;
  uint16_t symbolSets[2] = {0, 0};
};

class GPfmFontConverter : public GFontSourceFile {
 public:
  // A PFM of this size or more is refused.
  static constexpr uint32_t kMaxFileSize = 64535;
  // The fixed header of the published PFM layout.
  static constexpr uint32_t kHeaderSize = 117;
  // The name buffer PFMToFont fills.
  static constexpr int32_t kConverterNameSize = 128;
  // The technology code of a converted font's record.
  static constexpr uint8_t kTechnology = 2;
  // The outside converter's file when string 13110 does not name one.
  static constexpr char16_t kConverterLibrary[] = u"libzrfontcv.so";

  // Answers 1 when the printer's language takes `selection` as a selection
  // string (it holds the character the language's commands start with).
  using SelectionCheck = std::function<int(const RWCString& selection)>;

  // `context` asks the printer's language; without one no selection string
  // is accepted.
  GPfmFontConverter(const RWWString& path, GUIDriverContext* context);
  ~GPfmFontConverter() override;

  // Reads the file, builds the record and runs the outside converter. 1 when
  // a record was built.
  int32_t Convert() override;

  // The face name once read (with the outside converter's name once it
  // answered), else the path; a refused selection string adds the path.
  // The path shown is the one SetShownPath gave, when given.
  const RWWString& GetDisplayText() const { return displayText_; }
  // The file the user knows this font by, shown in place of the path read
  // (a cartridge's embedded font is read from a temporary copy).
  void SetShownPath(const RWWString& path) { shownPath_ = path; }
  int32_t HasFaceName() const { return faceRead_ ? 1 : 0; }
  int32_t HasScreenFont() const { return screenFont_ ? 1 : 0; }
  int32_t GetSelectionKind() const { return selectionKind_; }
  const RWWString& GetSelectionString() const { return selection_; }

  // Reads a PFM's bytes. True when the font and an accepted selection string
  // were read; `font->faceRead` tells a font whose selection failed from a
  // file that is no font.
  static bool ReadPfm(const uint8_t* bytes, size_t size, const SelectionCheck& accepts,
                      GPfmFont* font);
  // The description record of a font read by ReadPfm.
  static std::vector<uint8_t> BuildRecord(const GPfmFont& font);
  // The symbol-set code of a selection string's designation (kind 0: after
  // ESC and one character up to the next ESC; kind 1: after the first "!"
  // up to the next), 0 when the table does not list it.
  static uint16_t DesignationCode(const RWCString& selection, int32_t kind);
  // The code of a PCL symbol-set value (number x 32 + letter - 64); 0 when
  // not listed.
  static uint16_t SymbolSetValueCode(uint16_t value);
  // The code of a PFM character set (dfCharSet); 210 when not listed.
  static uint16_t CharacterSetCode(uint8_t charSet);

  // The notice about a missing outside converter is shown once while the
  // extension stays loaded; this forgets that it was shown.
  static void ResetConverterNotice();

 private:
  void RunOutsideConverter();
  void FindScreenFont();

  int32_t selectionKind_ = GPfmFont::kSelectionNone;
  GUIDriverContext* context_;
  RWWString displayText_;
  RWWString shownPath_;  // empty: the path read
  bool faceRead_ = false;
  bool screenFont_ = false;
  RWWString selection_;
};

class GPcmFontImporter : public GFontSourceFile {
 public:
  // A PCM larger than this is refused (cartridge files are far smaller).
  static constexpr uint64_t kMaxFileSize = 16u << 20;
  static constexpr uint32_t kTitleBytes = 512;

  // Where a PCM's title and embedded PFMs lie.
  struct Layout {
    RWCString title;
    // Offset and size of each embedded PFM, in file order, up to and
    // including the first that cannot be a PFM (a conversion stops there).
    std::vector<std::pair<uint32_t, uint32_t>> fonts;
  };

  // `writer` receives the records, `report` the files that fail; neither is
  // owned.
  GPcmFontImporter(const RWWString& path, GFontDescriptionWriter* writer,
                   GFontInstallReport* report, GUIDriverContext* context);
  ~GPcmFontImporter() override;

  // 1 when at least one embedded font was converted; the writer's
  // description then becomes the title. The report names the cartridge file
  // for each embedded font that fails, and lists the file as unreadable when
  // it holds no font that could be tried. A font that cannot be written to
  // the spool folder ends the conversion without a report: WriteFailure
  // says why, for the caller to tell.
  int32_t Convert() override;
  const RWWString& GetTitle() const { return title_; }
  // The system's error number of the spool-folder write that ended the
  // conversion (ENOENT without a spool folder), 0 when none did; and the
  // folder.
  int GetWriteFailure() const { return writeFailure_; }
  const RWWString& GetSpoolFolder() const { return spoolFolder_; }

  // The layout of a PCM's bytes; false when its 16-byte header cannot be
  // read.
  static bool ReadLayout(const uint8_t* bytes, size_t size, Layout* layout);

 private:
  // Converts one embedded PFM through a temporary file; 1 when converted.
  // The temporary file is a hidden partial file of this process in the
  // spool folder, removed once read; one a killed import left is swept by
  // the next installation.
  int32_t ConvertEmbedded(const uint8_t* bytes, size_t size);

  RWWString title_;
  GFontDescriptionWriter* writer_;
  GUIDriverContext* context_;
  GFontInstallReport* report_;
  RWWString spoolFolder_;
  int writeFailure_ = 0;
};
