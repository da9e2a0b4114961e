/*
 * Imposes several logical pages on one sheet by rewriting a stream of print commands one at a
 * time. Configure runs at the document start or from GetPageScale, whichever comes first while
 * configured_ is 0; it reads the settings and the sheet from the state, picks a grid and fills
 * cells_. PlacePageStart then takes the cell at pageIndex_ and leaves that page's transform in
 * own_, which RewriteState composes into the states of the commands that follow. PlacePageEnd
 * moves pageIndex_ on and wraps it when the sheet is full, so page starts and ends must come in
 * pairs. While cells_ is empty, page commands pass through as they came.
 */
#include "filters/GNupFilter.h"

#include <algorithm>
#include <cstdlib>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "filters/GPageFilterTransform.h"
#include "foundation/GColorBase.h"
#include "graphics/GBrush.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorPaint.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GFillMode.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPen.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"

G_DEFINE_COLLECTABLE(GNupFilter)

namespace {

constexpr uint32_t kVersion = 1;
constexpr int16_t kDefaultMargin = 120;
constexpr int32_t kDefaultGap = 30;
constexpr int kMaxPagesPerSheet = 16;
// The bit set the kernel-mode device reads while pages are imposed.
constexpr int kImposingFlags = 42;
// Frames: a 2-dot black pen, painting the source over the page.
constexpr int16_t kFrameWidth = 2;
constexpr uint16_t kSourceCopy = 240;

// a / b truncated toward zero; 0 when b is 0.
int32_t Quotient(int64_t a, int64_t b) { return b == 0 ? 0 : static_cast<int32_t>(a / b); }

// Deletes a command that nobody has retained; one with references is left to its holders.
void Dispose(GCommandBase* command) {
  if (command != nullptr && command->References() == 0) delete command;
}

}  // namespace

GNupFilter::GNupFilter() = default;

GNupFilter::GNupFilter(const RWCString& name, GState* state, GConfiguration* configuration,
                       const int32_t& attributeId, GCommandRecorder* driver)
    : GPageFilter(name, state, configuration, attributeId), driver_(driver) {}

GNupFilter::~GNupFilter() = default;

// The fixed part is 32 bytes and has to change together with the fields saveGuts writes.
RWspace GNupFilter::binaryStoreSize() const {
  // Version, four margins, two gaps, pages and order, two orientations, border.
  return GPageFilter::binaryStoreSize() + 4 + 8 + 8 + 4 + 4 + 4 + rwStoreSizeOf(&pageMedia_) +
         rwStoreSizeOf(&sheetMedia_);
}

void GNupFilter::saveGuts(RWvostream& stream) const {
  GPageFilter::saveGuts(stream);
  // The two orientations are int32 members but take two bytes each in the stream; restoreGuts
  // reads them back as int16, in this same order.
  stream << kVersion << left_ << right_ << top_ << bottom_ << rowGap_ << columnGap_
         << pagesPerSheet_ << pageOrder_ << static_cast<int16_t>(jobOrientation_)
         << static_cast<int16_t>(pageOrientation_) << border_;
  stream << &pageMedia_ << &sheetMedia_;
}

void GNupFilter::restoreGuts(RWvistream& stream) {
  GPageFilter::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  // Values are read into locals first, so a short or damaged stream leaves this class's own fields
  // as they were.
  int16_t margins[4] = {0, 0, 0, 0};
  int32_t rowGap = 0;
  int32_t columnGap = 0;
  int16_t pages = 0;
  int16_t order = 0;
  int16_t jobOrientation = 0;
  int16_t pageOrientation = 0;
  int32_t border = 0;
  stream >> margins[0] >> margins[1] >> margins[2] >> margins[3] >> rowGap >> columnGap >> pages >>
      order >> jobOrientation >> pageOrientation >> border;
  if (stream.fail()) return;
  GMedia* pageMedia = nullptr;
  GMedia* sheetMedia = nullptr;
  GRestoreOwned(stream, pageMedia);
  if (!stream.fail()) GRestoreOwned(stream, sheetMedia);
  // Both media are needed. A null one marks the stream as failed so that the caller notices, and
  // whichever was restored is freed here.
  if (stream.fail() || pageMedia == nullptr || sheetMedia == nullptr) {
    delete pageMedia;
    delete sheetMedia;
    if (!stream.fail()) stream.markFailed();
    return;
  }
  left_ = margins[0];
  right_ = margins[1];
  top_ = margins[2];
  bottom_ = margins[3];
  rowGap_ = rowGap;
  columnGap_ = columnGap;
  pagesPerSheet_ = pages;
  pageOrder_ = order;
  jobOrientation_ = jobOrientation;
  pageOrientation_ = pageOrientation;
  border_ = border;
  // The media are copied by value, so the restored objects are deleted afterwards.
  pageMedia_ = *pageMedia;
  sheetMedia_ = *sheetMedia;
  delete pageMedia;
  delete sheetMedia;
  pageIndex_ = 0;
  scale_ = GScalePair(0.0F, 0.0F);
  rows_ = 0;
  columns_ = 0;
  sheetRotation_ = 0;
  own_ = GTransformAttribute();
}

int GNupFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageFilter::IsKindOf(classId);
}

void GNupFilter::Reset() {
  GPageFilter::Reset();
  ResetLayout();
}

void GNupFilter::ResetLayout() {
  left_ = right_ = top_ = bottom_ = kDefaultMargin;
  rowGap_ = columnGap_ = kDefaultGap;
  pagesPerSheet_ = 1;
  pageOrder_ = 0;
  border_ = 0;
  sheetRotation_ = 0;
  rows_ = columns_ = 0;
  pageIndex_ = 0;
  scale_ = GScalePair(0.0F, 0.0F);
  own_ = GTransformAttribute();
  pageMedia_ = GMedia();
  sheetMedia_ = GMedia();
  jobMedia_ = GMedia();
  cells_.clear();
  driver_ = nullptr;
  // With configured_ back at 0, the next document start or GetPageScale lays out the sheet again.
  configured_ = 0;
}

void GNupFilter::SetMargins(int16_t left, int16_t right, int16_t top, int16_t bottom) {
  left_ = left;
  right_ = right;
  top_ = top;
  bottom_ = bottom;
}

void GNupFilter::ReadSettings(GState* state) {
  GObjectBase* settings = state != nullptr ? state->FindById(AttributeId::kNupSettings) : nullptr;
  // driver_ has to be set before this runs for its option flag to count; when GetPageScale
  // configures first and no driver is known, only the settings decide.
  if (settings == nullptr || (driver_ != nullptr && driver_->GetDeviceOptionFlag() != 0)) {
    pagesPerSheet_ = 1;
    pageOrder_ = 0;
    border_ = 0;
    return;
  }
  pagesPerSheet_ =
      static_cast<int16_t>(IntegerValueIn(settings, AttributeId::kNupPagesPerSheet, 1));
  pageOrder_ = static_cast<int16_t>(IntegerValueIn(settings, AttributeId::kNupPageOrder, 0));
  border_ = IntegerValueIn(settings, AttributeId::kNupBorder, 0);
}

void GNupFilter::ReadSheetMedia(GState* state) {
  auto* media =
      dynamic_cast<GMedia*>(state != nullptr ? state->FindById(AttributeId::kMedia) : nullptr);
  // Without a job media the margins, the sheet media and the job orientation keep the values they
  // had.
  if (media == nullptr) return;
  // Two copies are kept because Configure may turn sheetMedia_ for the layout, while jobMedia_
  // stays as the job gave it and is what PlacePageStart sends to the printer.
  jobMedia_ = *media;
  sheetMedia_ = *media;
  jobOrientation_ = NormalizeAngle(IntegerValueIn(state, AttributeId::kOrientation, 0));
  MarginsFromSheet();
}

// Takes the imageable origin as the margin on both opposite sides, then widens the pair if the
// imageable area is narrower than that leaves. With a width of 2550, an origin of 100 and an
// imageable width of 2250, 2250 is less than 2350, so both margins become (2550 - 2250) / 2 = 150.
void GNupFilter::MarginsFromSheet() {
  const GPoint16& size = sheetMedia_.GetSize();
  const GPoint16& imageable = sheetMedia_.GetImageableSize();
  const GPoint16& origin = sheetMedia_.GetImageableOrigin();
  left_ = right_ = origin.GetX();
  top_ = bottom_ = origin.GetY();
  if (imageable.GetX() < size.GetX() - left_ - right_) {
    left_ = right_ = static_cast<int16_t>((size.GetX() - imageable.GetX()) / 2);
  }
  if (imageable.GetY() < size.GetY() - top_ - bottom_) {
    top_ = bottom_ = static_cast<int16_t>((size.GetY() - imageable.GetY()) / 2);
  }
}

void GNupFilter::TurnMedia(GMedia& media, int32_t orientation) const {
  if (driver_ != nullptr) {
    driver_->MatchMediaToPaperSize(media, orientation);
    return;
  }
  // The turn is relative to the orientation the media already has, so turning it twice to the same
  // angle changes nothing the second time. A turn of 180 keeps the sides and only records the new
  // orientation.
  const int32_t turn = NormalizeAngle(orientation - media.GetOrientation());
  if (turn == 0) return;
  GPoint16 size = media.GetSize();
  GPoint16 imageable = media.GetImageableSize();
  GPoint16 origin = media.GetImageableOrigin();
  if (turn == 90 || turn == 270) {
    size = GPoint16(size.GetY(), size.GetX());
    imageable = GPoint16(imageable.GetY(), imageable.GetX());
    origin = GPoint16(origin.GetY(), origin.GetX());
  }
  media = GMedia(media.GetName().data(), size, imageable, origin, orientation, media.GetPaperId(),
                 media.GetXResolution(), media.GetYResolution(), media.GetId(), media.GetMediaId(),
                 media.GetSecondaryName().data(), media.GetMediaTypeName().data());
}

// The order matters: MakeLayout needs the settings and the unturned sheet, and BuildCells needs
// the sheet and margins after the turn. Each way out sets configured_, so a job that is not
// imposed is not examined again.
void GNupFilter::Configure(GState* state) {
  ReadSettings(state);
  // One page per sheet is the job as it is; a count no layout makes (a
  // damaged setting) leaves it so too.
  if (pagesPerSheet_ <= 1 || pagesPerSheet_ > kMaxPagesPerSheet) {
    pagesPerSheet_ = 1;
    Disable();
    configured_ = 1;
    return;
  }
  Enable();
  ReadSheetMedia(state);
  MakeLayout();
  if (sheetMedia_.GetOrientation() != sheetRotation_) {
    TurnMedia(sheetMedia_, sheetRotation_);
    // Turning exchanges the sides and the origin, so margins taken from the unturned sheet no
    // longer fit.
    MarginsFromSheet();
  }
  BuildCells();
  configured_ = 1;
  // Without a sheet or with an unknown page order there is nowhere to put a
  // page.
  if (cells_.empty()) {
    pagesPerSheet_ = 1;
    Disable();
  }
}

void GNupFilter::MakeLayout() {
  const int32_t n = pagesPerSheet_;
  // k is the integer square root of the page count and m the smallest count with k * m >= n, so
  // the grid has a cell for each page. For n = 7, k is 2 and m starts at 3; 6 is less than 7, so m
  // becomes 4 and one of the eight cells stays empty.
  int32_t k = 1;
  while ((k + 1) * (k + 1) <= n) ++k;
  int32_t m = n / k;
  if (k * m < n) ++m;
  rows_ = static_cast<int16_t>(k);
  columns_ = static_cast<int16_t>(m);

  const int64_t w = sheetMedia_.GetSize().GetX();
  const int64_t h = sheetMedia_.GetSize().GetY();
  int64_t wa = w - left_ - right_;
  int64_t ha = h - top_ - bottom_;
  const int64_t gh = columnGap_;
  const int64_t gv = rowGap_;
  sheetAspect_ = Quotient(w * 1000, h);
  // The cell aspects of the four ways of putting the grid on the sheet
  // (× 1000); the first two keep the sheet as it is, the last two turn it.
  candidates_[0] = Quotient(m * (wa + (1 - k) * gh) * 1000, k * (ha + (1 - m) * gv));
  candidates_[1] = Quotient(m * (wa + (1 - m) * gh) * 1000, k * (ha + (1 - k) * gv));
  candidates_[2] = Quotient(m * (ha + (1 - k) * gh) * 1000, k * (wa + (1 - m) * gv));
  candidates_[3] = Quotient(k * (ha + (1 - m) * gh) * 1000, m * (wa + (1 - k) * gv));
  // Takes the candidate nearest to the sheet's own aspect; on a tie the earlier one stays. Two
  // pages on a 2550 by 3300 sheet with margins of 120 and gaps of 30 give 1524, 1490, 2684 and 655
  // against a sheet aspect of 772, so the last wins: one row of two columns on a sheet turned by
  // 90 degrees.
  int chosen = 0;
  for (int i = 1; i < 4; ++i) {
    if (std::llabs(int64_t{candidates_[i]} - sheetAspect_) <
        std::llabs(int64_t{candidates_[chosen]} - sheetAspect_)) {
      chosen = i;
    }
  }
  switch (chosen) {
    case 0:
      // Only upright or sideways matters for the sheet: 180 becomes 0 and 270 becomes 90.
      sheetRotation_ = jobOrientation_ % 180;
      std::swap(rows_, columns_);
      break;
    case 1:
      sheetRotation_ = jobOrientation_ % 180;
      break;
    case 2:
      sheetRotation_ = 0;
      std::swap(wa, ha);
      std::swap(rows_, columns_);
      break;
    default:
      sheetRotation_ = 90;
      std::swap(wa, ha);
      break;
  }
  if (rows_ * columns_ > 1) {
    // The gaps between cells come off the printable area before it is divided. wa and ha were
    // exchanged above when the chosen case calls for it.
    ha += (1 - rows_) * gv;
    wa += (1 - columns_) * gh;
    // A cell wider in proportion than the sheet is limited by its height, otherwise by its width.
    // In the two-page example 655 is below 772, so the scale is 3030 / 2 / 2550, about 0.594.
    float scale =
        candidates_[chosen] > sheetAspect_
            ? (h != 0 ? static_cast<float>(ha) / static_cast<float>(rows_) / static_cast<float>(h)
                      : 0.0F)
            : (w != 0
                   ? static_cast<float>(wa) / static_cast<float>(columns_) / static_cast<float>(w)
                   : 0.0F);
    // Margins and gaps larger than the sheet would give a negative scale, which would mirror the
    // page.
    if (scale < 0.0F) scale = 0.0F;
    scale_ = GScalePair(scale, scale);
    // Until the first page start replaces own_, it carries just this layout scale; the document
    // start's state is rewritten with it.
    own_.SetScale(scale_);
  }
}

void GNupFilter::BuildCells() {
  cells_.clear();
  if (rows_ <= 0 || columns_ <= 0) return;
  const int32_t w = sheetMedia_.GetSize().GetX();
  const int32_t h = sheetMedia_.GetSize().GetY();
  // The 4 dots taken off, with the 2-dot inset in cellAt, leave room for the frame that
  // FrameOfCell draws one dot outside the cell. For the turned 3300 by 2550 sheet the width is
  // 3030 / 2 - 4 = 1511 and the height 2310 - 4 = 2306, with cells starting at x = 122 and 1663.
  const int32_t width = (w + (1 - columns_) * columnGap_ - left_ - right_) / columns_ - 4;
  const int32_t height = (h + (1 - rows_) * rowGap_ - top_ - bottom_) / rows_ - 4;
  // Returning with no cells makes Configure fall back to one page per sheet.
  if (width <= 0 || height <= 0) return;
  auto cellAt = [&](int32_t row, int32_t column) {
    Cell cell;
    cell.origin = GPoint16(static_cast<int16_t>(left_ + 2 + column * (width + columnGap_)),
                           static_cast<int16_t>(top_ + 2 + row * (height + rowGap_)));
    cell.size = GPoint16(static_cast<int16_t>(width), static_cast<int16_t>(height));
    return cell;
  };
  // The position in cells_ is the page's position on the sheet. Orders 0 and 2 go row by row, 1
  // and 3 column by column; 2 and 3 begin at the right. With three columns, order 2 fills the
  // first row as columns 2, 1, 0.
  switch (pageOrder_) {
    case 0:
      for (int32_t r = 0; r < rows_; ++r)
        for (int32_t c = 0; c < columns_; ++c) cells_.push_back(cellAt(r, c));
      break;
    case 1:
      for (int32_t c = 0; c < columns_; ++c)
        for (int32_t r = 0; r < rows_; ++r) cells_.push_back(cellAt(r, c));
      break;
    case 2:
      for (int32_t r = 0; r < rows_; ++r)
        for (int32_t c = columns_ - 1; c >= 0; --c) cells_.push_back(cellAt(r, c));
      break;
    case 3:
      for (int32_t c = columns_ - 1; c >= 0; --c)
        for (int32_t r = 0; r < rows_; ++r) cells_.push_back(cellAt(r, c));
      break;
    default:
      break;
  }
}

// Fits the whole page into the cell at one scale for both axes, centres it and adds the scaled
// imageable origin. An upright 2550 by 3300 page with origin 120 in the 1511 by 2306 cell at (122,
// 122) gets s = 0.5925, u = 71 and v = 246, so its offset is (193, 368).
GTransformAttribute GNupFilter::PlacePage(const Cell& cell, const GMedia& media, int32_t rotation) {
  const int32_t t = NormalizeAngle(rotation);
  // A page lying on its side covers the cell's width with its height, so the two sides change
  // places for the fit.
  const bool across = t == 90 || t == 270;
  const int32_t m = across ? media.GetSize().GetY() : media.GetSize().GetX();
  const int32_t l = across ? media.GetSize().GetX() : media.GetSize().GetY();
  const int32_t x = cell.origin.GetX();
  const int32_t y = cell.origin.GetY();
  const int32_t width = cell.size.GetX();
  const int32_t height = cell.size.GetY();
  // The scale stays 0 for a media without a size, which also avoids a division by zero.
  float s = 0.0F;
  if (m > 0 && l > 0) {
    s = std::min(static_cast<float>(width) / static_cast<float>(m),
                 static_cast<float>(height) / static_cast<float>(l));
  }
  const float ox = media.GetImageableOrigin().GetX();
  const float oy = media.GetImageableOrigin().GetY();
  const auto u =
      static_cast<int32_t>((static_cast<float>(width) - static_cast<float>(m) * s) / 2 + s * ox);
  const auto v =
      static_cast<int32_t>((static_cast<float>(height) - static_cast<float>(l) * s) / 2 + s * oy);
  int32_t offsetX = x + u;
  int32_t offsetY = y + v;
  // The turned page's origin lies at another corner of the cell, so the offset is measured from
  // the bottom edge at 90, from the right and bottom at 180 and from the right at 270.
  switch (t) {
    case 90:
      offsetX = x + u;
      offsetY = y + height - v;
      break;
    case 180:
      offsetX = x + width - u;
      offsetY = y + height - v;
      break;
    case 270:
      offsetX = x + width - u;
      offsetY = y + v;
      break;
    default:
      break;
  }
  return GTransformAttribute(static_cast<int16_t>(t),
                             GPoint16(static_cast<int16_t>(offsetX), static_cast<int16_t>(offsetY)),
                             GScalePair(s, s));
}

GCommandBase* GNupFilter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  switch (command->isA()) {
    case ClassId::GDocumentStart: {
      auto* start = static_cast<GDocumentStart*>(command);
      // Set before Configure, because ReadSettings asks the driver whether it imposes pages itself
      // and TurnMedia uses its media matching.
      driver_ = start->GetDriver();
      if (configured_ == 0) Configure(dynamic_cast<GState*>(command->GetAttachedObject()));
      auto* state = dynamic_cast<GState*>(command->GetAttachedObject());
      auto* duplex = dynamic_cast<GValueAttribute*>(
          state != nullptr ? state->FindById(AttributeId::kDuplex) : nullptr);
      // A turned sheet binds on its other edge.
      if (IsEnabled() && sheetRotation_ != jobOrientation_ && duplex != nullptr &&
          duplex->GetValue() != AttributeId::kDuplexOff) {
        const int16_t turned = duplex->GetValue() == AttributeId::kDuplexShortEdge
                                   ? AttributeId::kDuplexLongEdge
                                   : AttributeId::kDuplexShortEdge;
        GState* owned = TakeStateForChange(*command);
        owned->SetAttribute(new GValueAttribute(turned, AttributeId::kDuplex));
        command->Attach(owned);
      }
      RewriteState(*command);
      return command;
    }
    case ClassId::GPageStart:
      return PlacePageStart(command);
    case ClassId::GPageEnd:
      return PlacePageEnd(command);
    case ClassId::GDocumentEnd: {
      // pageIndex_ is 0 when the last sheet was completed, so no extra page end is needed. With
      // three pages at two per sheet it is 1 here, and the sheet is still open because the third
      // page's end became a null command.
      if (pageIndex_ == 0) break;
      // The last sheet is only partly filled: end it before the document.
      pageIndex_ = 0;
      auto* composite = new GCommandComposite;
      composite->AddChild(
          new GPageEnd(new GState(AttributeId::kPageState), AttributeId::kPageState));
      // The command goes on as a child of the composite, so it is retained and not disposed of.
      command->Retain();
      composite->AddChild(command);
      return composite;
    }
    default:
      break;
  }
  RewriteState(*command);
  return command;
}

GCommandBase* GNupFilter::PlacePageStart(GCommandBase* command) {
  if (cells_.empty()) return command;
  GState* state = TakeStateForChange(*command);
  if (state != nullptr) {
    pageOrientation_ = NormalizeAngle(IntegerValueIn(state, AttributeId::kOrientation, 0));
    if (auto* media = dynamic_cast<GMedia*>(state->FindById(AttributeId::kMedia))) {
      pageMedia_ = *media;
      TurnMedia(pageMedia_, pageOrientation_);
    }
  }
  // The remainder keeps the index inside cells_, whatever pageIndex_ holds.
  const Cell& cell = cells_[static_cast<size_t>(pageIndex_) % cells_.size()];
  int32_t rotation = pageOrientation_;
  // For a job on its side the page's angle is taken relative to the job: job 90 and page 90 give
  // 0, so the page stands straight in its cell.
  if (jobOrientation_ != 0 && jobOrientation_ != 180) rotation -= 90;
  own_ = PlacePage(cell, pageMedia_, rotation);

  GCommandBase* goesOn = command;
  if (pageIndex_ != 0) {
    // Only the first page of a sheet starts a page at the printer.
    goesOn = new GNullCommand;
    // The command may be gone after this, so the code below works only with state and goesOn.
    Dispose(command);
  } else if (state != nullptr) {
    // The printer must see the physical sheet here, not the logical page, so the state that opens
    // the sheet gets the sheet's rotation and the job's media.
    state->SetAttribute(
        new GValueAttribute(static_cast<int16_t>(sheetRotation_), AttributeId::kOrientation));
    auto* sheet = new GMedia(jobMedia_);
    sheet->SetId(AttributeId::kMedia);
    state->SetAttribute(sheet);
  }
  if (state != nullptr) {
    // The placement travels through CarryPageTransform, so a transform already in the page's state
    // is dropped.
    delete state->RemoveChildByClassId(GTransformAttribute::kClassId);
    goesOn->Attach(state);
  }
  return CarryPageTransform(goesOn, own_);
}

GCommandBase* GNupFilter::PlacePageEnd(GCommandBase* command) {
  if (cells_.empty()) return command;
  auto* composite = new GCommandComposite;
  // The frame comes first in the composite because it has to be drawn while the page is still
  // open.
  composite->AddChild(FrameOfCell(cells_[static_cast<size_t>(pageIndex_) % cells_.size()]));
  // Compares with the page count, not the number of cells: five pages per sheet make a grid of
  // six, and the sheet ends after the fifth.
  if (pageIndex_ + 1 >= pagesPerSheet_) {
    pageIndex_ = 0;
    command->Retain();
    composite->AddChild(command);
    return composite;
  }
  ++pageIndex_;
  auto* held = new GNullCommand;
  // The attached state moves to the null command first, so that it does not depend on the command
  // disposed of next.
  if (GObjectBase* state = command->ReleaseAttached()) held->Attach(state);
  Dispose(command);
  composite->AddChild(held);
  return composite;
}

GCommandBase* GNupFilter::FrameOfCell(const Cell& cell) const {
  const GPoint16& origin = sheetMedia_.GetImageableOrigin();
  const int32_t ox = origin.GetX();
  const int32_t oy = origin.GetY();
  const int32_t w = sheetMedia_.GetSize().GetX();
  const int32_t h = sheetMedia_.GetSize().GetY();
  auto* bundle = new GGraphicBundle;
  // Puts the origin at the sheet's imageable origin; the clip and frame below subtract ox and oy
  // for that reason. The clip covers the whole sheet, so it does not cut the frame to a page.
  bundle->SetAttribute(new GTransformAttribute(0, origin, GScalePair(1.0F, 1.0F)));
  bundle->SetClip(new GClipToSingleRectangle(
      GRect16(static_cast<int16_t>(-ox), static_cast<int16_t>(-oy), static_cast<int16_t>(w - ox),
              static_cast<int16_t>(h - oy)),
      GClipBase::kInside, GClipBase::kAlternate, GGraphicBundle::kClipId));
  bundle->SetFillMode(new GFillMode(0, GGraphicBundle::kFillModeId));
  bundle->SetRasterOperation(new GRasterOperation(kSourceCopy, GRasterOperation::kSingleOperation,
                                                  GGraphicBundle::kRasterOperationId));
  bundle->SetBrush(new GNoBrush(GGraphicBundle::kBrushId));
  // Without a border a null command still carries the bundle, so PlacePageEnd can add a child in
  // either case.
  if (border_ == 0) {
    bundle->SetPen(new GNoPen(GGraphicBundle::kPenId));
    auto* none = new GNullCommand;
    none->Attach(bundle);
    return none;
  }
  bundle->SetPen(
      new GPen(kFrameWidth, new GColorPaint(new GRGBColor(0, 0, 0, 255)), GGraphicBundle::kPenId));
  const int32_t x = cell.origin.GetX();
  const int32_t y = cell.origin.GetY();
  // One dot outside the cell on each side. The cell at (122, 122) of 1511 by 2306, with origin
  // 120, gives a frame from (1, 1) to (1514, 2309).
  const GRect16 frame(static_cast<int16_t>(x - ox - 1), static_cast<int16_t>(y - oy - 1),
                      static_cast<int16_t>(x + cell.size.GetX() - ox + 1),
                      static_cast<int16_t>(y + cell.size.GetY() - oy + 1));
  return new GRectangleGraphic(frame, bundle);
}

void GNupFilter::RewriteState(GCommandBase& command) const {
  auto* attached = dynamic_cast<GState*>(command.GetAttachedObject());
  if (attached == nullptr) return;
  const bool hasTransform = FindTransform(*attached) != nullptr;
  const bool clipsToPage =
      dynamic_cast<GClipToPage*>(attached->FindById(GGraphicBundle::kClipId)) != nullptr;
  // A state with neither a transform nor a page clip needs no change and is left as it is.
  if (!hasTransform && !clipsToPage) return;
  GState* state = TakeStateForChange(command);
  // The command's own transform applies first, then the page's placement. This also runs when
  // there is only a page clip, since the rectangle set below is in page coordinates and needs the
  // placement to land in the cell.
  ComposeStateTransform(*state, own_, GTransformOrder::kCommandFirst);
  if (clipsToPage) {
    // The logical page's own edges, in its coordinates.
    delete state->RemoveChild(state->FindById(GGraphicBundle::kClipId));
    const int32_t ox = pageMedia_.GetImageableOrigin().GetX();
    const int32_t oy = pageMedia_.GetImageableOrigin().GetY();
    state->SetAttribute(new GClipToSingleRectangle(
        GRect16(static_cast<int16_t>(-ox), static_cast<int16_t>(-oy),
                static_cast<int16_t>(pageMedia_.GetSize().GetX() - ox),
                static_cast<int16_t>(pageMedia_.GetSize().GetY() - oy)),
        GClipBase::kInside, GClipBase::kAlternate, GGraphicBundle::kClipId));
  }
  command.Attach(state);
}

GScalePair GNupFilter::GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                                    int32_t* kind) {
  // Answered before Configure, so a query of this kind does not trigger the layout.
  if (kind != nullptr && *kind == 3) return GScalePair(0.0F, 0.0F);
  if (configured_ == 0) Configure(jobState);
  if (pagesPerSheet_ <= 1 || cells_.empty()) return GScalePair(1.0F, 1.0F);
  // Works on a copy, so asking for a scale does not disturb pageMedia_, which RewriteState uses
  // for the page being played. It also serves when the page state names no media.
  GMedia media = pageMedia_;
  int32_t orientation = 0;
  if (pageState != nullptr) {
    orientation = NormalizeAngle(IntegerValueIn(pageState, AttributeId::kOrientation, 0));
    if (auto* found = dynamic_cast<GMedia*>(pageState->FindById(AttributeId::kMedia))) {
      media = *found;
    }
  }
  TurnMedia(media, orientation);
  int32_t rotation = orientation;
  if (jobOrientation_ != 0 && jobOrientation_ != 180) rotation -= 90;
  // A negative page number counts as page 0. The cells share one size, so the index affects only
  // the offset, which is not returned.
  const size_t index = static_cast<size_t>(pageNumber < 0 ? 0 : pageNumber) % cells_.size();
  GScalePair scale;
  PlacePage(cells_[index], media, rotation).GetScale(&scale);
  return scale;
}

int GNupFilter::GetPageHandlingFlags() {
  return configured_ != 0 && pagesPerSheet_ > 1 ? kImposingFlags : 0;
}
