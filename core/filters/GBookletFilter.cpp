/*
 * Holds back a job's pages and sends them on, imposed two to a side, when the document ends. The
 * document start decides whether the filter takes part, rewrites the state for the sheet and keeps
 * a clone for scale questions; the first page start leaves a state for blanks. The document end
 * pads, orders and runs the job through the inner N-up, which is built on demand with the recorder
 * noted at document start.
 */
#include "filters/GBookletFilter.h"

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "filters/GNupFilter.h"
#include "filters/GPageFilterTransform.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"

G_DEFINE_COLLECTABLE(GBookletFilter)

namespace {

constexpr uint32_t kVersion = 1;

// The booklet's sheet medium built from `booklet` for a job in
// `jobOrientation`: a copy when the orientations agree; otherwise a new
// medium in the booklet's orientation whose sides are exchanged when the two
// differ by a quarter turn.
GMedia* SheetMedia(const GMedia& booklet, int32_t jobOrientation) {
  // A booklet medium at 90 degrees for a job at 0 differs by 90, so a size of 210 by 297 becomes
  // 297 by 210. A difference of 180 keeps the sides but still builds a new medium.
  const int difference = NormalizeAngle(NormalizeAngle(booklet.GetOrientation()) - jobOrientation);
  if (difference == 0) return new GMedia(booklet);
  GPoint16 size = booklet.GetSize();
  GPoint16 imageableSize = booklet.GetImageableSize();
  GPoint16 origin = booklet.GetImageableOrigin();
  if (difference == 90 || difference == 270) {
    size = GPoint16(size.GetY(), size.GetX());
    imageableSize = GPoint16(imageableSize.GetY(), imageableSize.GetX());
    origin = GPoint16(origin.GetY(), origin.GetX());
  }
  return new GMedia("", size, imageableSize, origin, booklet.GetOrientation(), booklet.GetPaperId(),
                    booklet.GetXResolution(), booklet.GetYResolution(), booklet.GetId(), 0, nullptr,
                    nullptr);
}

}  // namespace

GBookletFilter::GBookletFilter(const int32_t& attributeId)
    : GSpoolingFilter(attributeId, u".pg", u".fnt") {}

GBookletFilter::GBookletFilter(const GBookletFilter& other) : GSpoolingFilter(other) {}

GBookletFilter& GBookletFilter::operator=(const GBookletFilter& other) {
  if (this != &other) {
    Discard();
    GSpoolingFilter::operator=(other);
    bookletMode_ = 0;
    sheetOrder_ = 0;
    flags_ = 0;
    innerNup_.reset();
  }
  return *this;
}

GBookletFilter::~GBookletFilter() = default;

// The 4 bytes are the version word written by saveGuts; the two must change together.
RWspace GBookletFilter::binaryStoreSize() const { return GSpoolingFilter::binaryStoreSize() + 4; }

void GBookletFilter::saveGuts(RWvostream& stream) const {
  GSpoolingFilter::saveGuts(stream);
  stream << kVersion;
}

void GBookletFilter::restoreGuts(RWvistream& stream) {
  GSpoolingFilter::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
}

int GBookletFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GSpoolingFilter::IsKindOf(classId);
}

GNupFilter& GBookletFilter::InnerNup() {
  // Built at first use with the jobDriver_ of that moment, so PlayDocumentStart must have stored
  // the recorder before anyone asks for it.
  if (innerNup_ == nullptr) {
    innerNup_ = std::make_unique<GNupFilter>(kInnerNupName, new GState, new GConfiguration,
                                             ClassId::GNupFilter, jobDriver_);
  }
  return *innerNup_;
}

GScalePair GBookletFilter::GetPageScale(GState*, GState* pageState, int32_t pageNumber,
                                        int32_t* kind) {
  if ((kind != nullptr && *kind == 3) || jobState_ == nullptr) return GScalePair(0.0F, 0.0F);
  const GScalePair scale = InnerNup().GetPageScale(jobState_.get(), pageState, pageNumber, kind);
  // A second call with the same kind variable then gets (0, 0), so the scale is given once.
  if (kind != nullptr) *kind = 3;
  return scale;
}

void GBookletFilter::Reset() {
  GSpoolingFilter::Reset();
  innerNup_.reset();
}

void GBookletFilter::Discard() {
  firstPageState_ = nullptr;
  jobState_.reset();
  GSpoolingFilter::Discard();
}

void GBookletFilter::PrepareJobState(GState& state) const {
  auto* nup = new GAttributeComposite(AttributeId::kNupSettings);
  nup->AddChild(new GValueAttribute(2, AttributeId::kNupPagesPerSheet));
  nup->AddChild(new GValueAttribute(0, AttributeId::kNupPageOrder));
  nup->AddChild(new GValueAttribute(0, AttributeId::kNupBorder));
  state.SetAttribute(nup);
  state.SetAttribute(new GValueAttribute(AttributeId::kDuplexLongEdge, AttributeId::kDuplex));

  auto* page = dynamic_cast<GMedia*>(state.FindById(AttributeId::kMedia));
  auto* booklet = dynamic_cast<GMedia*>(state.FindById(AttributeId::kBookletMedia));
  // With either medium missing the job's own stays, but the N-up and duplex settings above are
  // already in place.
  if (page == nullptr || booklet == nullptr) return;
  const int32_t orientation = NormalizeAngle(IntegerValueIn(&state, AttributeId::kOrientation, 0));
  GMedia* sheet = SheetMedia(*booklet, orientation);
  // Dimensions come from the booklet medium, the media type from the job's. Without the kMedia id
  // the sheet would keep the booklet medium's own and not take the place of the job's medium.
  sheet->SetMediaTypeName(page->GetMediaTypeName().data());
  sheet->SetId(AttributeId::kMedia);
  state.SetAttribute(sheet);
}

int16_t GBookletFilter::PlayDocumentStart(GDocumentStart* command) {
  GObjectBase* settings = command->GetAttachedObject();
  const int32_t mode = IntegerValueIn(settings, AttributeId::kBookletMode, 0);
  if (mode == 0) {
    Disable();
    return 0;
  }
  bookletMode_ = static_cast<int16_t>(mode);
  // A negative mode still makes a booklet, but without page-handling flags.
  flags_ = mode > 0 ? kBookletFlags : 0;
  sheetOrder_ = static_cast<int16_t>(IntegerValueIn(settings, AttributeId::kBookletSheetOrder, 0));
  Enable();
  const int16_t status = BeginSpool(command);
  if (status != 0) return status;
  jobDriver_ = command->GetDriver();
  if (GState* state = TakeStateForChange(*command)) {
    PrepareJobState(*state);
    // Cloned after PrepareJobState, so GetPageScale sees two pages per sheet, and kept apart from
    // the state that goes back to the command.
    jobState_.reset(static_cast<GState*>(state->Clone()));
    command->Attach(state);
  }
  return 0;
}

int16_t GBookletFilter::PlayPageStart(GPageStart* command) {
  const int16_t status = GSpoolingFilter::PlayPageStart(command);
  if (status == 0 && GetPageCount() == 1) {
    if (GObjectBase* state = command->GetAttachedObject()) firstPageState_ = state->Clone();
  }
  return status;
}

std::vector<int32_t> GBookletFilter::BookletOrder(int32_t pageCount, int16_t sheetOrder,
                                                  int16_t bookletMode) {
  std::vector<int32_t> order;
  const bool swap = bookletMode == 2;
  // Works from the middle outwards, four pages to a sheet. For 8 pages, k = 0 has a = 5 and b = 4
  // and gives 6, 3, 4, 5; k = 1 gives 8, 1, 2, 7. With swap they are 3, 6, 5, 4 and 1, 8, 7, 2.
  if (sheetOrder == 1) {
    for (int32_t k = 0; k < pageCount / 4; ++k) {
      const int32_t a = pageCount / 2 + 1 + 2 * k;
      const int32_t b = pageCount / 2 - 2 * k;
      if (swap) {
        order.insert(order.end(), {b - 1, a + 1, a, b});
      } else {
        order.insert(order.end(), {a + 1, b - 1, b, a});
      }
    }
  } else {
    // Each k is one side of a sheet, and its two pages add up to pageCount + 1. The higher page
    // leads on every other side: 8 pages give 8, 1, 2, 7, 6, 3, 4, 5, or with swap 1, 8, 7, 2, 3,
    // 6, 5, 4.
    for (int32_t k = 0; k < pageCount / 2; ++k) {
      const int32_t front = k + 1;
      const int32_t back = pageCount - k;
      const bool backFirst = (k % 2 == 0) != swap;
      if (backFirst) {
        order.insert(order.end(), {back, front});
      } else {
        order.insert(order.end(), {front, back});
      }
    }
  }
  return order;
}

int16_t GBookletFilter::PlayDocumentEnd(GDocumentEnd* command) {
  if (!CheckSpooledPages()) return kSpoolFailure;
  // Blank pages fill the last sheet; they look like the first page.
  while (GetPages().size() % 4 != 0 && !firstPageState_.IsEmpty()) {
    // A job of 5 pages gets three blanks, one of 6 gets two. Each blank has its own clone of the
    // state.
    auto* blank = new GCommandComposite;
    blank->AddChild(
        new GPageStart(static_cast<GState*>(firstPageState_->Clone()), AttributeId::kPageState));
    blank->AddChild(new GPageEnd(new GState(AttributeId::kPageState), AttributeId::kPageState));
    AddPage(blank);
  }
  firstPageState_ = nullptr;
  // The inner N-up imposes the arranged job: the document start (held in the
  // output), each page in booklet order, the document end.
  GCommandComposite* output = GetOutput();
  GNupFilter& nup = InnerNup();
  int16_t status = 0;
  {
    // The inner N-up must see the document start before any page, since its settings are there.
    // The result is only checked for an error: the start already stands in the output.
    const std::unique_ptr<GIteratorBase> first(output->CreateIterator());
    if (first != nullptr && first->Advance()) {
      if (auto* start = dynamic_cast<GCommandBase*>(first->Current())) {
        const GCountedPtr played(nup.ProcessCommand(start));
        if (!played.IsEmpty() && played->isA() == ClassId::GErrorCommand)
          status = static_cast<GErrorCommand*>(played.Get())->GetErrorNumber();
      }
    }
  }
  // A copy of the list, whose counted pointers hold the pages while they are played in a different
  // order.
  const std::vector<GCountedPtr> pages = GetPages();
  const std::vector<int32_t> order =
      BookletOrder(static_cast<int32_t>(pages.size()), sheetOrder_, bookletMode_);
  for (size_t i = 0; i < order.size() && status == 0; ++i) {
    auto* page = static_cast<GCommandBase*>(pages[order[i] - 1].Get());
    // The new numbers follow those of the spooled pages: with 8 pages they run from 9 to 16.
    GCountedPtr imposed =
        RespoolThrough(page, nup, static_cast<int32_t>(pages.size() + i + 1), &status);
    if (status == 0) AddToOutput(static_cast<GCommandBase*>(imposed.Get()));
  }
  if (status == 0) {
    // The extra reference holds the command during the inner call, whatever references are taken
    // and dropped there.
    command->AddReference();
    const GCountedPtr played(nup.ProcessCommand(command));
    command->RemoveReference();
    if (!played.IsEmpty() && played->isA() == ClassId::GErrorCommand) {
      status = static_cast<GErrorCommand*>(played.Get())->GetErrorNumber();
    } else {
      AddToOutput(static_cast<GCommandBase*>(played.Get()));
    }
  }
  // `nup` refers to this object and must not be used from here on.
  innerNup_.reset();
  if (status != 0) {
    Discard();
    Disable();
    return status;
  }
  // The N-up settings were the booklet's own business.
  const std::unique_ptr<GIteratorBase> walk(output->CreateIterator());
  while (walk != nullptr && walk->Advance()) {
    auto* start = dynamic_cast<GCommandBase*>(walk->Current());
    if (start == nullptr || start->isA() != ClassId::GDocumentStart) continue;
    if (GState* state = TakeStateForChange(*start)) {
      // Can only go now, after the inner N-up has read it. The removed child belongs to the
      // caller, hence the delete; the duplex setting and sheet medium stay.
      delete state->RemoveChildById(AttributeId::kNupSettings);
      start->Attach(state);
    }
    break;
  }
  jobDriver_ = nullptr;
  FinishSpool();
  return 0;
}
