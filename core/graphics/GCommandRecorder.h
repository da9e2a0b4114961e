// GCommandRecorder: turns the graphics engine's job, page and drawing calls
// into commands and plays them into the device tree of its printer (the
// driver context's printer), whose page filters pass them on to the printer
// object.
//
// It is the base of the kernel-mode printer device, which derives from it and
// supplies the pure operations; GDriverContextBase is its virtual base, so a
// recorder is also a driver object of the driver server (GetDevice answers the
// recorder itself). It keeps the per-job settings it derives from the job
// settings and the device, the current drawing state (colour, line cap and
// join, clip, the path under construction, saved states), the pending document
// and page starts and the page-scaling state.
//
// Every command goes through PlayCommand: the command stage first gets the
// chance to flush buffered pass-through data, then the command is played
// into the printer, and any GErrorCommand that comes back becomes a played
// GJobAbort, job state kJobStateFailed and the error's number as the status.
//
// Job settings: the driver context's job-settings object; the recorder reads
// the groups kDocumentTemplate (362), kPageTemplate (363), kJobOptions (364)
// and kInstalledOptions (365) of GAttributeIds.h in it by attribute ID. A
// missing group or attribute is skipped.
//
// Ownership: the recorder owns its font object registry, its font database,
// the current path, the enclosing paths, the saved states and the current
// clip. SubmitCommand and PlayCommand take the command they are given in every
// case. The font database lives in the fonts folder; the operations that make
// and free it are defined there (core/fonts/GCommandRecorderFonts.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GDriverContextBase.h"
#include "device/GForwardingStage.h"
#include "foundation/GColorBase.h"
#include "foundation/GCountedPtr.h"
#include "rw/RWWString.h"

class GAttributeBase;
class GCap;
class GClipBase;
class GCommandBase;
class GDocumentEnd;
class GDocumentStart;
class GFontDatabase;
class GFontObjectRegistry;
class GGraphicAttributeBase;
class GGraphicBundle;
class GJoint;
class GMedia;
class GPageEnd;
class GPageStart;
class GPathGraphic;
class GPoint16;
class GState;
struct GWatermarkDescription;

class GCommandRecorder : public virtual GDriverContextBase {
 public:
  // Job states: 0 at job start; kJobStateFailed after a failed document start
  // or a job abort. Other values belong to the derived device.
  static constexpr int32_t kJobStateFailed = 3;
  // Graphics modes, chosen at job start. 0 (a job value out of range) and
  // kCommandMode send everything as commands; the two raster modes paint the
  // page into band bitmaps that go out as raster, kRasterTextMode keeping the
  // text as commands.
  static constexpr int16_t kCommandMode = 1;
  static constexpr int16_t kRasterTextMode = 2;
  static constexpr int16_t kRasterMode = 3;
  static constexpr bool IsRasterMode(int32_t mode) {
    return mode == kRasterTextMode || mode == kRasterMode;
  }
  bool IsRasterMode() const { return IsRasterMode(graphicsMode_); }
  // The value reset at job start and at every page end.
  static constexpr int32_t kPageEndValue = 0x8000;
  // Default line values.
  static constexpr int32_t kDefaultCapStyle = 0;
  static constexpr int32_t kDefaultJoinStyle = 1;
  static constexpr float kDefaultMiterLimit = 10.0F;
  static constexpr int32_t kDefaultStateValue = 1;
  // Number of counted references to reusable drawing objects; the first is
  // the current bundle, then the cached join, miter join and cap.
  static constexpr int kReusableCount = 11;
  static constexpr int kBundleSlot = 0;
  static constexpr int kJoinSlot = 1;
  static constexpr int kMiterJoinSlot = 2;
  static constexpr int kCapSlot = 3;

  // Font object registry from the services object (null when there is
  // none), a font database owned by this recorder, empty names, the default
  // colour white and the default line values.
  GCommandRecorder();
  GCommandRecorder(const GCommandRecorder&) = delete;
  GCommandRecorder& operator=(const GCommandRecorder&) = delete;
  // Frees what the job left and the font object registry.
  ~GCommandRecorder() override;

  // --- The recorder's own operations, in table order ----------------------

  // Clears the per-job state and derives the job flags from the job settings
  // and the device configuration. 0.
  virtual int32_t ResetForJob();
  // Plays `length` bytes of raw printer data for the back end of class ID
  // `kind` as a GPassThroughCommand over the caller's bytes (borrowed for the
  // call). `withBundle` nonzero attaches a graphic bundle holding value
  // attribute 601 = 1; `hold` nonzero tells the command stage not to flush
  // for this command; `direct` 0 on a PostScript back end plays the command
  // without starting a pending page. Returns the status of playing it.
  virtual int16_t SendPassThrough(const uint8_t* data, uint16_t length, uint16_t kind,
                                  int32_t withBundle, int32_t hold, int32_t direct);
  // The nonzero 32-bit handle under which the driver server lists this
  // device, or 0 when it has none. Document starts persist it; the spooling
  // filters build their file names from it. The device supplies it; the
  // recorder itself answers 0 (also while it is being destroyed).
  virtual uint32_t GetDeviceHandle();
  // Watermark hooks of the derived device, called by the watermark filter:
  // a handle for the watermark described on pages of `pageSize` (width and
  // height in dots), the command that draws it with that handle, and the
  // handle's release (which clears it). The base draws no watermark: it
  // answers null and does nothing.
  virtual void* PrepareWatermark(const GWatermarkDescription* description,
                                 const GPoint16* pageSize);
  virtual void ReleaseWatermark(void** handle);
  virtual GCommandBase* CreateWatermarkCommand(const RWWString& text, void* handle,
                                               const GRGBColor& colour, GMedia* media,
                                               int32_t value);
  virtual int32_t IsAborted();
  virtual void SetAborted();
  // A new state for the document (the caller owns it): a copy of group 362
  // with the copies, the media, the job options the back end needs, the
  // watermark settings and value attribute 600 (the job value).
  virtual GState* BuildDocumentState();
  // A new GDocumentStart carrying both names, this recorder and
  // BuildDocumentState; the page count and the scale page number become 0.
  virtual GDocumentStart* CreateDocumentStart(const RWWString& documentName,
                                              const RWWString& outputName);
  virtual GDocumentEnd* CreateDocumentEnd();
  // Counts the page and returns a new GPageStart with the page state.
  virtual GPageStart* CreatePageStart();
  // A new GPageEnd whose state holds a copy of 363.257.
  virtual GPageEnd* CreatePageEnd();
  // A new medium for the paper code (the caller owns it), or null.
  virtual GMedia* GetMediaForPaperCode(int32_t paperCode);
  virtual GMedia* GetMediaForPaperCodeAt(int32_t paperCode, uint16_t xResolution,
                                         uint16_t yResolution, int32_t orientation);
  // Replaces `media` by a copy with the device's fixed margins (device
  // configuration attributes 501 and 502, in ten-thousandths of an inch).
  virtual void ApplyDeviceMargins(GMedia*& media);
  // Plays the pending page start; 0 when none is pending.
  virtual int16_t StartPageIfPending();
  // Nonzero stops SubmitCommand.
  virtual int16_t CheckJobState() = 0;
  // CheckJobState, StartPageIfPending, then PlayCommand. A command that is
  // not played is deleted.
  virtual int16_t SubmitCommand(GCommandBase* command);
  // See the class comment. The command is consumed.
  virtual int16_t PlayCommand(GCommandBase* command);
  // Stores the copy count (negative: 1; at most the printer's maximum) in
  // `*applied` and in 364.291, then ApplyCopies; returns the previous count.
  virtual int32_t SetCopies(int32_t requested, int32_t* applied);
  // Moves the copy count between the document (362.247) and page (363.257)
  // states as the collation options say. 0.
  virtual int16_t ApplyCopies(GAttributeBase* jobOptions, GAttributeBase* documentTemplate,
                              GAttributeBase* pageTemplate, GAttributeBase* installedOptions);
  // Plays the pending document start; Status::kJobFailed when none is.
  virtual int16_t StartDocumentIfPending(int32_t value);
  // The font database gives back every font it holds.
  virtual void ReleaseFonts();
  // Submits a GNoCommand when page scaling is queried and the scale was not
  // computed for the current page yet; else 0.
  virtual int16_t SendNoCommand();
  // The selected watermark (ID 379), or a composite 379 holding value 382 = 2
  // (no watermark). The caller owns it.
  virtual GAttributeBase* GetWatermarkSettings();
  // A copy of the selected watermark definition, or null.
  virtual GAttributeBase* LookUpWatermark();
  // Opens a path level; returns the new depth.
  virtual int32_t BeginPath();
  // Closes a path level; returns the depth after closing.
  virtual int32_t EndPath(int32_t value);
  // Operation 0 saves the state, 1 restores it, 2 and 3 clip to the current
  // path; 1. Any other operation changes nothing and answers 0.
  virtual int16_t SetClip(int32_t fillMode, int32_t operation);
  // Plays the finished outermost path (GetCurrentPath).
  virtual int16_t PlayPath(int32_t value) = 0;
  // Nonzero when a finished nested path is to be marked closed.
  virtual int32_t IsNestedPathClosed(int32_t value) = 0;
  virtual void SaveState();
  virtual void RestoreState();
  // The job's entry in the recorder's job list (the caller deletes it); the
  // base keeps no job list and answers null.
  virtual GObjectBase* LookUpJobListEntry();
  // The device's current path-recording depth.
  virtual int32_t GetPathDepth() = 0;
  // Nonzero when the render mode `*renderMode` is the closed one.
  virtual int32_t IsClosedRenderMode(const int16_t* renderMode) = 0;
  // The recorder's font database (it keeps it; null while it has none).
  // Virtual so that a test device can stand another one in.
  virtual GFontDatabase* GetFontDatabase();

  // --- The driver context's operations ------------------------------------

  GCommandRecorder* GetDevice() override;
  GUIDriverContext* GetUIDriverContext() override;
  // The context's own reset, then a fresh job on a fresh font database.
  void ResetCachedState(const GPrinterQueueBase& identifier) override;
  // Frees the job's objects, the font database and the registry's entries.
  void ReleaseJobResources() override;

  // --- Non-virtual operations ----------------------------------------------

  GFontObjectRegistry* GetFontObjectRegistry() const { return registry_; }
  // Loads a font spool file into GetFontDatabase (LoadFromFile); 0 without a
  // font database or when the file cannot be read, else 1. The caller holds
  // the spool lock.
  int32_t LoadFontFile(const RWWString& path);
  int32_t GetOptionFlag() const { return optionQ_; }
  int32_t GetDeviceOptionFlag() const { return optionP_; }
  // 1 when the graphics mode is kRasterMode, or is kRasterTextMode and `flag`
  // is 0; else 0.
  int32_t TestGraphicsMode(int32_t flag) const;
  // The two scale factors followed by the scaling-active flag, the cached
  // document state, the scale page number and the print mode.
  struct GScaleBlock {
    float x = 1.0F;
    float y = 1.0F;
    int32_t active = 0;
    GState* documentState = nullptr;  // owned by the recorder
    int32_t pageNumber = 0;
    int32_t printMode = 0;
  };
  GScaleBlock* GetScaleBlock() { return &scale_; }
  // Re-reads the job settings (ResetForJob's derivations, keeping the
  // document and page flags).
  void RefreshJobSettings();
  // Makes `media` match `orientation` (degrees); see the implementation.
  void MatchMediaToPaperSize(GMedia& media, int32_t orientation);
  // Replaces the paper code 260 of `state` by its medium (ID 259).
  void AddMediaToState(GState& state, GAttributeBase* jobOptions);
  // The current graphic bundle, cleared for reuse when no command holds it,
  // else a new one (held by the recorder).
  GGraphicBundle* GetBundle();
  // Cached join and cap objects; null when the object is the one last put
  // into the bundle. The recorder keeps them (the bundle shares them).
  GJoint* BuildJoin(int32_t style, float miterLimit);
  GCap* BuildCap(int32_t style);

  // Job values the derived device reads and sets.
  int32_t GetJobState() const { return jobState_; }
  void SetJobState(int32_t state) { jobState_ = state; }
  // Marks a document start pending under the two names.
  void SetDocumentPending(const RWWString& documentName, const RWWString& outputName);
  int32_t IsDocumentPending() const { return documentPending_; }
  int32_t IsDocumentStarted() const { return documentStarted_; }
  // A document that ends before its first page drops its pending start.
  void ClearDocumentPending() { documentPending_ = 0; }
  void SetDocumentStarted(int32_t started) { documentStarted_ = started; }
  const RWWString& GetDocumentName() const { return documentName_; }
  const RWWString& GetOutputName() const { return outputName_; }
  // Clears the two per-document counters (the job values) at a document
  // start.
  void ResetDocumentCounters() {
    jobValue_ = 0;
    secondJobValue_ = 0;
  }
  void SetPagePending(int32_t pending) { pagePending_ = pending; }
  int32_t IsPagePending() const { return pagePending_; }
  int32_t IsPageStarted() const { return pageStarted_; }
  void SetPageStarted(int32_t started) { pageStarted_ = started; }
  int32_t GetJobValue() const { return jobValue_; }
  void SetJobValue(int32_t value) { jobValue_ = value; }
  int32_t GetPageCount() const { return pageCount_; }
  int16_t GetGraphicsMode() const { return graphicsMode_; }
  // A device that takes over another's PDEV takes its graphics mode too.
  void SetGraphicsMode(int16_t mode) { graphicsMode_ = mode; }
  int32_t GetPrintMode() const { return scale_.printMode; }
  int32_t IsPostScript() const { return postScript_; }
  // The back end's class ID (kPdlDeviceClassId without a back end).
  int32_t GetPdlClassId() const { return pdlClassId_; }
  int32_t GetPageScalingQuery() const { return scalingQuery_; }
  int16_t GetPostScriptOption(int index) const { return postScriptOptions_[index != 0 ? 1 : 0]; }
  int32_t GetOutlineFontsAsBitmaps() const { return outlineFontsAsBitmaps_; }
  int32_t GetTextInBlack() const { return textInBlack_; }
  int32_t GetCapabilityFlag() const { return capabilityC_; }
  int32_t GetPageEndValue() const { return pageEndValue_; }
  void SuppressSecondPageHandling(int32_t suppress) { secondPageSuppressed_ = suppress; }
  GForwardingStage& GetCommandStage() { return stage_; }
  // Path and clip recording (the recorder keeps them).
  int32_t GetRecordedPathDepth() const { return pathDepth_; }
  GPathGraphic* GetCurrentPath() const { return path_.get(); }
  // The recorded path, made (empty) when there is none yet: drawings made
  // while a path is being recorded join it.
  GPathGraphic* GetOrCreateCurrentPath();
  GClipBase* GetCurrentClip() const { return clip_.get(); }
  int32_t GetCapStyle() const { return capStyle_; }
  int32_t GetJoinStyle() const { return joinStyle_; }
  float GetMiterLimit() const { return miterLimit_; }
  void SetLineValues(int32_t capStyle, int32_t joinStyle, float miterLimit);
  int32_t GetStateValue() const { return stateValue_; }
  void SetStateValue(int32_t value) { stateValue_ = value; }
  const GRGBColor& GetCurrentColour() const { return colour_; }
  void SetCurrentColour(const GRGBColor& colour) { colour_ = colour; }
  size_t GetSavedStateCount() const { return saved_.size(); }

 protected:
  // Forgets the recorded paths and their depth.
  void DropPaths();
  // For a device that stands a font database of its own in (overriding
  // GetFontDatabase): the recorder never makes one.
  struct GWithoutFontDatabase {};
  explicit GCommandRecorder(GWithoutFontDatabase);

  // The fonts folder makes and frees the font database.
  static GFontDatabase* NewFontDatabase(GCommandRecorder* owner);
  static void DeleteFontDatabase(GFontDatabase* database);
  static void ReleaseAllFonts(GFontDatabase* database);
  // Deletes the font object registry and the font database and leaves both
  // empty (a device that stands in for another and has no fonts of its own).
  void DeleteFontObjects();

 private:
  struct GSavedState {
    int32_t capStyle;
    int32_t joinStyle;
    float miterLimit;
    int32_t stateValue;
    std::unique_ptr<GClipBase> clip;
  };

  // Deletes a command nobody else holds.
  static void DisposeCommand(GCommandBase* command);
  // A group of the job settings by attribute ID, or null.
  GAttributeBase* JobGroup(int32_t id);
  // Derives the job flags (steps 2 to 8 of the job reset).
  void DeriveJobFlags();
  // Sets the clip to none and puts a new clip-to-page into the bundle.
  void ClipToPage();

  GFontObjectRegistry* registry_ = nullptr;
  GFontDatabase* fontDatabase_ = nullptr;
  int32_t makesFontDatabase_ = 1;
  int32_t documentPending_ = 0;
  int32_t documentStarted_ = 0;
  RWWString documentName_;
  RWWString outputName_;
  int32_t jobState_ = 0;
  int32_t pageStarted_ = 0;
  int32_t pagePending_ = 0;
  int32_t jobValue_ = 0;
  int32_t secondJobValue_ = 0;
  GForwardingStage stage_;
  int32_t pageCount_ = 0;
  GRGBColor defaultColour_{255, 255, 255, 255};
  GRGBColor colour_{255, 255, 255, 255};
  int32_t capStyle_ = kDefaultCapStyle;
  int32_t joinStyle_ = kDefaultJoinStyle;
  float miterLimit_ = kDefaultMiterLimit;
  int32_t outlineFontsAsBitmaps_ = 0;
  int32_t textInBlack_ = 0;
  int16_t graphicsMode_ = kCommandMode;
  int16_t postScriptOptions_[2] = {-1, 0};
  int32_t optionQ_ = 0;
  int32_t optionX_ = 0;
  int32_t optionP_ = 0;
  int32_t pathDepth_ = 0;
  std::unique_ptr<GPathGraphic> path_;
  std::vector<std::unique_ptr<GPathGraphic>> pathStack_;
  std::vector<GSavedState> saved_;  // most recent last
  std::unique_ptr<GClipBase> clip_;
  int32_t pathOpen_ = 0;
  int32_t bundleChanged_ = 0;
  int32_t stateValue_ = kDefaultStateValue;
  GCap* currentCap_ = nullptr;     // the last put into the bundle; not owned
  GJoint* currentJoin_ = nullptr;  // the last put into the bundle; not owned
  int32_t aborted_ = 0;
  GCountedPtr reusable_[kReusableCount];
  int32_t secondPageSuppressed_ = 0;
  int32_t scalingQuery_ = 0;
  GScaleBlock scale_;
  int32_t pdlClassId_ = kPdlDeviceClassId;
  int32_t pageEndValue_ = kPageEndValue;
  int32_t capabilityC_ = 0;
  int32_t postScript_ = 0;
};
