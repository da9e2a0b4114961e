// GSpoolingFilter: the spool steps shared by the page filters that hold a
// whole job before they let it go (booklet, reverse order, manual duplex),
// and the spool lock that serialises their font spool files.
//
// A job through a spooling filter:
// - document start (BeginSpool): the filter makes a folder of the job's own
//   inside the services' spool directory (GOSFactory::GetTempDirectory), only
//   the user can enter it, and starts the output, a GCommandComposite holding
//   the document start, which it keeps;
// - page start (SpoolPageStart): the page number counts up from 1; the page
//   file and the font file of that page, named by the device handle XOR the
//   page number in hexadecimal, are created exclusively in the job's folder;
//   the page becomes a temporary GCommandCompositeOnDisk (the file goes with
//   the composite) whose spool information names the font file and the device
//   handle, and the page start and a GNullCommand are its first records;
// - everything between page start and page end that is not a document or
//   page command or a job abort (drawing, pass-through data, downloads, null
//   commands carrying a placement) is stored in the page in arrival order;
// - page end (SpoolPageEnd): the page end is stored, the page closed and
//   listed, and the recorder's font database saved to the page's font file;
// - document end: the derived filter arranges the pages in the output, adds
//   the document end, and PlayCommand hands the output on in place of the
//   document end. The next stage replays each page (reloading its fonts
//   first); once the last page is released its files and the job's folder
//   are gone.
// While the filter is enabled every command it keeps is answered with a new
// GNoCommand, so nothing of the job goes further before the document end.
//
// Failures: a folder or file that cannot be made, a store that reports a file
// error, a font database that cannot be saved, or a page found damaged before
// the output is handed on make the operation answer kSpoolFailure (a stored
// drawing command comes back inside a GErrorCommand with that number); the
// filter then drops every page, deletes their page and font files and the
// folder, gives the spool lock back if this thread holds it, and stays
// disabled for the rest of the job. A job abort does the same and answers 0.
//
// The spool lock the filter takes around its font spool files is in
// device/GSpoolLock.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device/GSpoolLock.h"
#include "filters/GPageFilter.h"
#include "foundation/GCountedPtr.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GCommandComposite;
class GCommandCompositeOnDisk;
class GCommandRecorder;

class GSpoolFolder;

class GSpoolingFilter : public GPageFilter {
 public:
  // The status of every spool failure.
  static constexpr int16_t kSpoolFailure = 2;
  // The page-handling flags of a filter that changes the order of pages.
  static constexpr int kRearrangedPages = 4;

  ~GSpoolingFilter() override;

  // Stores page content in the page being spooled, plays every other command
  // on the filter, and while the filter is enabled answers a document end
  // with the output and everything else with a new GNoCommand (see above).
  GCommandBase* PlayCommand(GCommandBase* command) override;
  // A page that an earlier spooling filter kept on disk is walked record by
  // record; its records cannot be replaced in place, so the page as a whole
  // is answered: a new GNoCommand once this filter has taken every record,
  // or the first error command. Other composites: the peripheral's walk.
  GCommandBase* PlayComposite(GCommandBase* composite) override;
  // kRearrangedPages: the pages leave in another order.
  int GetPageHandlingFlags() override { return kRearrangedPages; }
  // The peripheral reset; the job's pages and files are dropped.
  void Reset() override;
  // Drops everything the job left (0).
  int16_t PlayJobAbort(GJobAbort* command) override;
  // Each filter decides at document start whether it spools the job
  // (BeginSpool) and arranges the pages at the document end.
  int16_t PlayDocumentStart(GDocumentStart* command) override = 0;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override = 0;
  // Spools the page, holding the spool lock from page start to page end
  // (SpoolPageStart and SpoolPageEnd).
  int16_t PlayPageStart(GPageStart* command) override;
  int16_t PlayPageEnd(GPageEnd* command) override;

  // The job's folder (empty outside a job) and the number of pages spooled.
  RWWString GetSpoolFolder() const;
  int32_t GetPageCount() const { return pageCount_; }

 protected:
  // The short peripheral constructor; the extensions name the page and font
  // files (".rpg" and ".rft", say).
  GSpoolingFilter(const int32_t& attributeId, const char16_t* pageExtension,
                  const char16_t* fontExtension);
  // The peripheral part; the per-job fields of a new filter.
  GSpoolingFilter(const GSpoolingFilter& other);
  GSpoolingFilter& operator=(const GSpoolingFilter& other);

  // Document start: remembers the recorder, drops what a previous job left,
  // makes the job's folder and starts the output with `command`. 0, or
  // kSpoolFailure (the filter is then disabled).
  int16_t BeginSpool(GDocumentStart* command);
  // Page start. With `keepLock` the spool lock stays taken until the page
  // end; otherwise it is given back before returning. 0 or kSpoolFailure.
  int16_t SpoolPageStart(GPageStart* command, bool keepLock);
  // Page end; gives the spool lock back. `takeLock` takes it first. 0 or
  // kSpoolFailure.
  int16_t SpoolPageEnd(GPageEnd* command, bool takeLock);
  // True when every spooled page still opens as a store; the filter fails
  // (Fail) when one does not.
  bool CheckSpooledPages();
  // After the output is complete: forgets the recorder and the page list
  // (the output keeps its own references to the pages, and the job's folder
  // goes with the last of them).
  void FinishSpool();
  // Drops the job, disables the filter and answers kSpoolFailure.
  int16_t Fail();
  // Drops pages, output, the page being spooled and the job's folder, and
  // gives the spool lock back when this thread holds it. A filter that keeps
  // more of the job drops it too, then calls this.
  virtual void Discard();

  // Adds `command` (counted) to the output.
  void AddToOutput(GCommandBase* command);
  GCommandComposite* GetOutput() const;
  const std::vector<GCountedPtr>& GetPages() const { return pages_; }
  // Appends a page made up by the filter (a blank page, say).
  void AddPage(GCommandBase* page);
  // Puts every record of `page` through `stage` (its ProcessCommand) and
  // keeps what comes back, GNoCommands left out, as a new page: a spooled
  // page becomes a new spooled page in the job's folder (number `number`)
  // that reloads the same font file, a page in memory a page in memory.
  // Spooled records cannot be replaced where they lie, so a stage that
  // rewrites pages (the booklet's N-up) sees them this way. Null and
  // `status` set to the error command's number, or kSpoolFailure (the
  // filter then fails), when the stage or the spool fails.
  GCountedPtr RespoolThrough(GCommandBase* page, GPeripheralBase& stage, int32_t number,
                             int16_t* status);
  GCommandRecorder* GetDriver() const { return driver_; }

 private:
  // True for what belongs to the page being spooled.
  static bool IsPageContent(const GCommandBase& command);
  // Stores `command` in the current page; false after a file error.
  bool StoreInPage(GCommandBase* command);

  RWWString pageExtension_;
  RWWString fontExtension_;
  std::shared_ptr<GSpoolFolder> folder_;
  std::vector<GCountedPtr> pages_;
  std::vector<RWWString> fontFiles_;  // of each spooled page in pages_
  GCountedPtr output_;
  GCountedPtr currentPage_;
  RWWString currentFontFile_;
  int32_t pageCount_ = 0;
  GCommandRecorder* driver_ = nullptr;
};
