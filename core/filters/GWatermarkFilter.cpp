/*
 * Watches the command stream of a print job and, on the pages chosen for a watermark, replaces the
 * page end by a composite of watermark command and page end. Document start stores the recorder
 * and reads the selection into the page mode, the active flag and the description. Page starts
 * count pages and copy the medium, and the page end turns medium and description into a command
 * through the recorder. Document end, job abort, assignment and restore drop what the job had
 * gathered, which needs the recorder pointer and the active flag still in place.
 */
#include "filters/GWatermarkFilter.h"

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "filters/GPageFilterTransform.h"
#include "foundation/GStringConversion.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GDocumentCommandBase.h"

G_DEFINE_COLLECTABLE(GWatermarkFilter)

namespace {

constexpr uint32_t kVersion = 1;
constexpr int32_t kBoldWeight = 700;

// An attribute that is absent or is not a string attribute gives an empty string, because the cast
// then yields null and nothing is converted.
RWWString WideString(GObjectBase* group, int32_t id) {
  RWWString wide;
  if (auto* text = dynamic_cast<GStringAttribute*>(group->FindById(id)))
    NarrowToWide(text->GetValue(), wide);
  return wide;
}

}  // namespace

GWatermarkFilter::GWatermarkFilter() = default;

GWatermarkFilter::GWatermarkFilter(const RWCString& name, GState* state,
                                   GConfiguration* configuration, const int32_t& attributeId)
    : GPageFilter(name, state, configuration, attributeId) {}

GWatermarkFilter::GWatermarkFilter(const GWatermarkFilter& other) : GPageFilter(other) {}

// Ends this filter's own job first, so that a handle still held goes back to the recorder that
// made it. Only the base part is then copied; recorder, page mode and description of `other` stay
// with `other`.
GWatermarkFilter& GWatermarkFilter::operator=(const GWatermarkFilter& other) {
  if (this != &other) {
    EndWatermark();
    GPageFilter::operator=(other);
  }
  return *this;
}

GWatermarkFilter::~GWatermarkFilter() = default;

// The extra 4 bytes are the version word that saveGuts writes after the base part; the two must
// change together.
RWspace GWatermarkFilter::binaryStoreSize() const { return GPageFilter::binaryStoreSize() + 4; }

void GWatermarkFilter::saveGuts(RWvostream& stream) const {
  GPageFilter::saveGuts(stream);
  stream << kVersion;
}

void GWatermarkFilter::restoreGuts(RWvistream& stream) {
  GPageFilter::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  // Must come before the resets below: the handle is released only while `driver_` is set and
  // `active_` is nonzero. After a failed read or version check the function has already returned,
  // and the job fields keep their values.
  EndWatermark();
  driver_ = nullptr;
  pageNumber_ = 0;
  pageMode_ = kNoPages;
  active_ = 0;
}

int GWatermarkFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageFilter::IsKindOf(classId);
}

// Only zero or nonzero counts in the incoming channels. With level 200, (255, 0, 0) becomes (255,
// 200, 200) and (10, 10, 0) becomes (255, 255, 200), while (5, 9, 1) has all three on and becomes
// (200, 200, 200). The level is cut to its low eight bits.
void GWatermarkFilter::MakeTint(uint16_t level, uint8_t& red, uint8_t& green, uint8_t& blue) {
  const bool r = red != 0;
  const bool g = green != 0;
  const bool b = blue != 0;
  const auto full = static_cast<uint8_t>(level);
  if (r == g && g == b) {
    red = green = blue = full;
    return;
  }
  red = r ? 255 : full;
  green = g ? 255 : full;
  blue = b ? 255 : full;
}

int16_t GWatermarkFilter::PlayDocumentStart(GDocumentStart* command) {
  pageNumber_ = 0;
  driver_ = command->GetDriver();
  GObjectBase* state = command->GetAttachedObject();
  // A document start without an attached object passes null, which selects no pages and so
  // disables the filter below.
  ReadWatermarkSelection(state != nullptr ? state->FindById(AttributeId::kWatermarkChoice)
                                          : nullptr);
  if (pageMode_ == kNoPages) Disable();
  return 0;
}

int16_t GWatermarkFilter::PlayDocumentEnd(GDocumentEnd*) { return EndWatermark(); }

int16_t GWatermarkFilter::PlayJobAbort(GJobAbort*) { return EndWatermark(); }

// Clears the previous selection before any early return, so a missing recorder or group leaves no
// pages chosen. `description_` is rewritten only when the watermark prints.
int16_t GWatermarkFilter::ReadWatermarkSelection(GObjectBase* group) {
  pageMode_ = kNoPages;
  active_ = 0;
  prepared_ = nullptr;
  if (driver_ == nullptr || group == nullptr) return 0;
  const std::optional<int32_t> mode = IntegerValueIn(group, AttributeId::kWatermarkFirstPageOnly);
  if (mode.has_value()) {
    // 0 chooses every page and 1 the first page; another value, or an absent attribute, leaves the
    // mode at none.
    pageMode_ = *mode == 0 ? kEveryPage : *mode == 1 ? kFirstPage : kNoPages;
  }
  if (pageMode_ == kNoPages) return 0;
  // The default of -1 makes an absent attribute count as disabled: only an explicit 0 turns the
  // watermark on.
  if (IntegerValueIn(group, AttributeId::kWatermarkDisabled, -1) == 0) {
    active_ = 1;
    ReadWatermark(group);
  } else {
    pageMode_ = kNoPages;
  }
  return 0;
}

void GWatermarkFilter::ReadWatermark(GObjectBase* group) {
  description_ = GWatermarkDescription();
  description_.text = WideString(group, AttributeId::kWatermarkText);
  description_.textLength = static_cast<int32_t>(description_.text.length());
  description_.faceName = WideString(group, AttributeId::kWatermarkFace);
  description_.charSet = IntegerValueIn(group, AttributeId::kWatermarkCharSet, 1);
  // Bit 0 is bold, bit 1 italic, bit 2 underline and bit 3 strike-out. A style of 5 thus gives
  // weight 700 and underline 1, with italic and strike-out 0.
  const int32_t style = IntegerValueIn(group, AttributeId::kWatermarkStyle, 0);
  description_.weight = (style & 1) != 0 ? kBoldWeight : 0;
  description_.italic = (style >> 1) & 1;
  description_.underline = (style >> 2) & 1;
  description_.strikeOut = (style >> 3) & 1;
  description_.charWidth = IntegerValueIn(group, AttributeId::kWatermarkCharWidth, 0);
  description_.pointSize =
      static_cast<int16_t>(IntegerValueIn(group, AttributeId::kWatermarkPoints, 0));
  description_.angleMode = IntegerValueIn(group, AttributeId::kWatermarkAngleMode, 0);
  description_.angle = IntegerValueIn(group, AttributeId::kWatermarkAngle, 0);
  description_.spareFirst = IntegerValueIn(group, AttributeId::kWatermarkSpareFirst, 0);
  description_.spareSecond = IntegerValueIn(group, AttributeId::kWatermarkSpareSecond, 0);
  auto red = static_cast<uint8_t>(IntegerValueIn(group, AttributeId::kWatermarkRed, 0));
  auto green = static_cast<uint8_t>(IntegerValueIn(group, AttributeId::kWatermarkGreen, 0));
  auto blue = static_cast<uint8_t>(IntegerValueIn(group, AttributeId::kWatermarkBlue, 0));
  description_.level =
      static_cast<uint16_t>(IntegerValueIn(group, AttributeId::kWatermarkLevel, 0));
  MakeTint(description_.level, red, green, blue);
  description_.colour = GRGBColor(red, green, blue, 255);
}

// Relies on `pageNumber_` having been raised at the page start, so the first page is number 1 both
// there and at its page end.
bool GWatermarkFilter::IsChosenPage() const {
  return pageMode_ == kEveryPage || (pageMode_ == kFirstPage && pageNumber_ == 1);
}

// Leaves `prepared_` empty when the watermark is inactive, no medium is known or the recorder
// gives no handle; the caller then passes the page end on unchanged.
void GWatermarkFilter::PrepareWatermarkCommand() {
  prepared_ = nullptr;
  if (active_ == 0 || driver_ == nullptr || currentMedia_ == nullptr) return;
  if (handle_ == nullptr) {
    // Points become device dots, as a negative number: 600 dots per inch at 48 points give 28800 /
    // -72 = -400. Multiplying before dividing keeps the precision that an integer 600 / 72 would
    // lose.
    description_.height =
        static_cast<int32_t>(currentMedia_->GetXResolution()) * description_.pointSize / -72;
    const GPoint16 size = currentMedia_->GetSize();
    handle_ = driver_->PrepareWatermark(&description_, &size);
  }
  if (handle_ == nullptr) return;
  prepared_ = driver_->CreateWatermarkCommand(description_.text, handle_, description_.colour,
                                              currentMedia_.get(), description_.charSet);
  // The handle is needed only while the command is made, so it goes back at once and the next
  // chosen page asks for a new one.
  driver_->ReleaseWatermark(&handle_);
  handle_ = nullptr;
}

void GWatermarkFilter::ReleaseWatermarkHandle() {
  prepared_ = nullptr;
  if (active_ != 0 && driver_ != nullptr && handle_ != nullptr) driver_->ReleaseWatermark(&handle_);
  handle_ = nullptr;
}

int16_t GWatermarkFilter::EndWatermark() {
  ReleaseWatermarkHandle();
  currentMedia_.reset();
  nextMedia_.reset();
  return 0;
}

// Returns the command to play in place of the one given: the same command, or at a chosen page end
// a new composite. Null gives null.
GCommandBase* GWatermarkFilter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  switch (command->isA()) {
    case ClassId::GDocumentStart:
      return CommandForStatus(PlayDocumentStart(static_cast<GDocumentStart*>(command)), command);
    case ClassId::GDocumentEnd:
      return CommandForStatus(PlayDocumentEnd(static_cast<GDocumentEnd*>(command)), command);
    case ClassId::GJobAbort:
      PlayJobAbort(nullptr);
      return command;
    case ClassId::GPageStart:
    case ClassId::GPageComposite: {
      // Counts the page before the page test and the medium lookup, so pages that get no watermark
      // still advance the number.
      ++pageNumber_;
      if (!IsChosenPage()) return command;
      auto* media =
          dynamic_cast<GMedia*>(command->GetAttachedObject() != nullptr
                                    ? command->GetAttachedObject()->FindById(AttributeId::kMedia)
                                    : nullptr);
      if (media == nullptr) return command;
      // Keeps a copy of its own for the page end. A chosen page that names no medium returns
      // above, so its page end uses the medium of the last chosen page that had one.
      nextMedia_ = std::make_unique<GMedia>(*media);
      if (currentMedia_ == nullptr) currentMedia_ = std::make_unique<GMedia>(*media);
      return command;
    }
    case ClassId::GPageEnd: {
      if (!IsChosenPage()) return command;
      if (nextMedia_ != nullptr) currentMedia_ = std::make_unique<GMedia>(*nextMedia_);
      if (prepared_.IsEmpty()) PrepareWatermarkCommand();
      if (prepared_.IsEmpty()) return command;
      auto* composite = new GCommandComposite;
      // Children are added in playing order: watermark first, page end second.
      composite->AddChild(static_cast<GCommandBase*>(prepared_.Get()));
      command->Retain();
      composite->AddChild(command);
      // Emptied so that the next chosen page builds its command anew, for its own medium.
      prepared_ = nullptr;
      return composite;
    }
    default:
      return command;
  }
}
