// Installing the fonts of a new font DIMM: the folder scan (GFileFinder) and
// the installation adapter (GFontDimmInstallAdapter) of the "New Font Dimm"
// dialog. PFM and PCM files are converted (GFontConversion.h) into the
// description file of the first free DIMM source (6..9); a ready-made .kqd
// file is copied into the driver directory and becomes the file of the first
// free DIMM source. Files that cannot be used end in three lists that the
// report dialog shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rw/RWWString.h"
#include "uiext/fonts/GFontConversion.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "win32/WinFindFile.h"

class GDriverContextBase;

// The names in one folder that match a pattern, in the order the system's
// file search gives them (folders included).
class GFileFinder {
 public:
  // Scans at once.
  GFileFinder(const RWWString& directory, const RWWString& pattern);
  GFileFinder(const GFileFinder&) = delete;
  GFileFinder& operator=(const GFileFinder&) = delete;
  virtual ~GFileFinder();

  virtual void Clear();
  // Appends a "\" to the directory when it has none at its end, then lists
  // directory + pattern. The number of names.
  virtual int32_t Scan();
  virtual void SetDirectory(const RWWString& directory);
  virtual void SetPattern(const RWWString& pattern);
  // The search handle (INVALID_HANDLE_VALUE when nothing matches) and the
  // first name.
  virtual HANDLE StartSearch(const RWWString& fullPattern, RWWString* name);
  // The next name; at the end the search is closed and the invalid handle
  // comes back.
  virtual HANDLE ContinueSearch(HANDLE search, RWWString* name);
  // 1 when closed or already invalid.
  virtual int32_t CloseSearch(HANDLE search);
  virtual int32_t Count() const;
  virtual RWWString FullPathAt(int32_t index) const;
  virtual RWWString NameAt(int32_t index) const;
  virtual const RWWString& GetDirectory() const;
  virtual const RWWString& GetPattern() const;
  // The low 32 bits of the size of the first match, 0 when none.
  virtual uint32_t FirstMatchSize(const RWWString& pattern);
  virtual const WIN32_FIND_DATAW& GetFindData() const;

 private:
  std::vector<RWWString> names_;
  RWWString directory_;
  RWWString pattern_;
  WIN32_FIND_DATAW findData_{};
};

// Why an installation installed nothing.
enum class GInstallFailure {
  kNoSpace,            // the disk is full
  kNotWritten,         // the description file could not be written
  kSettingsRefused,    // the printer's settings did not take the source
  kFolderNotWritable,  // the spool folder (a cartridge) or the driver folder
                       // (a description file) cannot be written
  kSettingsDamaged,    // the printer's settings stored before are damaged
  kSettingsLocked,     // the lock of the printer's settings cannot be taken
  kSettingsHeld,       // another process held the lock of the printer's settings
  kNone,
};

class GFontDimmInstallAdapter : public GSettingAdapterBase, public GFontInstallReport {
 public:
  static constexpr int32_t kFirstDimmSource = 6;
  static constexpr int32_t kLastDimmSource = 9;
  static constexpr int32_t kNoSource = 10;
  // A .kqd file of this size or more is refused.
  static constexpr uint32_t kMaxKqdSize = 64535;

  // Takes the first free DIMM source as the target.
  explicit GFontDimmInstallAdapter(GSettingsDocument* document);
  ~GFontDimmInstallAdapter() override;

  // Installs the selected files that the scan of `directory` with `pattern`
  // finds. 1 when at least one font or file was installed and its
  // description file written, else 0. First sweeps what installations of
  // this user that were killed midway left (partial files in the driver
  // directory and the spool folder). A description file that cannot be
  // written, or whose source the printer's settings cannot take, installs
  // nothing: its fonts leave the no-screen-font list, the unreadable list
  // says why (that the disk is full, when it is), a message box says so too,
  // and no file stays; the cause named is the settings' own when they
  // refused (a full disk, damaged settings, a lock that cannot be taken).
  // Without the printer's settings lock nothing is installed. Each source
  // taken is noted as unconfirmed (NoteUnconfirmedDimm) until the sheet's
  // settings are stored.
  virtual int32_t Install(const RWWString& directory, const RWWString& pattern);

  // The target source; a held kNoSource is looked up again.
  int32_t GetTargetSource();
  // Looks the first free DIMM source up again (the DIMMs may have changed
  // since) and answers it.
  int32_t RefreshTargetSource();
  const RWWString& GetTitle() const { return title_; }
  void SetTitle(const RWWString& title) { title_ = title; }
  void ClearLists();
  void AddSelectedName(const RWWString& name);
  // 1 when the name's upper-case form was selected.
  int32_t IsSelected(const RWWString& name) const;
  int32_t SelectedCount() const { return static_cast<int32_t>(selected_.size()); }

  void AddUnreadable(const RWWString& text) override { unreadable_.push_back(text); }
  void AddNotConvertible(const RWWString& text) override { notConvertible_.push_back(text); }
  void AddNoScreenFont(const RWWString& text) override { noScreenFont_.push_back(text); }
  const std::vector<RWWString>& Unreadable() const { return unreadable_; }
  const std::vector<RWWString>& NotConvertible() const { return notConvertible_; }
  const std::vector<RWWString>& NoScreenFont() const { return noScreenFont_; }

  // Copies a .kqd file into the driver directory as the target source's
  // file. A file that does not read soundly (GFontDescriptionFile::
  // CheckFileBytes) is refused before anything is copied or a source taken,
  // with a message box naming it and saying why. The copy is written under
  // a hidden partial name and renamed into place once whole; a name already
  // taken there (it may be another DIMM's file) is never replaced: the copy
  // gets a fresh name from the target source's template. 1 when copied; a
  // file that is refused or cannot be copied goes to the unreadable list
  // with its full path. A copy whose source the printer's settings cannot
  // take is removed again; a lack of room is said in the list and in a
  // message box.
  int32_t InstallKqdFile(const RWWString& fullPath, const RWWString& name);

  // The last installation failed for lack of room on the disk.
  bool FoundNoSpace() const { return noSpace_; }
  // Why the last failure of an installation installed nothing (kNone when
  // nothing failed so).
  GInstallFailure GetFailure() const { return failure_; }

 private:
  GDriverContextBase* DriverContext() const;
  // An installation that installed nothing for `cause`: the unreadable list
  // and a message box say so, in the texts of the string table, for a new
  // DIMM named `subject` or for the description file at `subject`
  // (`descriptionFile`); `folder` is the folder that could not be written.
  void ReportFailure(GInstallFailure cause, bool descriptionFile, const RWWString& subject,
                     const RWWString& folder);

  RWWString title_;
  int32_t target_ = kNoSource;
  std::vector<RWWString> selected_;
  std::vector<RWWString> unreadable_;
  std::vector<RWWString> notConvertible_;
  std::vector<RWWString> noScreenFont_;
  bool noSpace_ = false;
  GInstallFailure failure_ = GInstallFailure::kNone;
};

// Installations the person has not confirmed yet. Each DIMM source an
// installation takes is noted in the printer's data with the installing
// process and its device sheet (the sheet of the settings document, known
// while an install adapter of it lives); storing that sheet's settings (its
// OK or Apply) confirms the notes of the sheet, and removes the files of
// those the manager's Cancel disabled. The notes are read and written back
// holding the printer's settings lock; without it they are left alone
// (NoteUnconfirmedDimm answers false: the source must not be taken).
bool NoteUnconfirmedDimm(GSettingsDocument* document, int32_t source);
void ConfirmDimms(GSettingsDocument* document);
// Run when the printer's device sheet opens: undoes the noted installations
// whose process has ended (was killed) or whose sheet was closed without
// storing, and those of this process that the manager's Cancel disabled: the
// source is disabled and its description file removed. The notes of sheets
// still open elsewhere stay; without the printer's settings lock nothing is
// undone. The number undone.
int32_t SweepUnconfirmedDimms(GDriverContextBase* printer);
