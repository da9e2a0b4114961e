// Helpers for the tests of the page filters: documents, pages and drawings
// to send through a filter, and a flat view of what comes out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "graphics/GCommandBase.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPointListGraphicBase.h"

namespace filtertest {

// A portrait medium of `width` x `height` dots whose printable area keeps
// `margin` dots from every edge.
inline GMedia* Paper(int16_t width, int16_t height, int16_t margin, int32_t orientation = 0,
                     int16_t paperId = 1) {
  auto* media = new GMedia(
      "Letter", GPoint16(width, height),
      GPoint16(static_cast<int16_t>(width - 2 * margin), static_cast<int16_t>(height - 2 * margin)),
      GPoint16(margin, margin), orientation, paperId, 600, 600, AttributeId::kMedia, 1, nullptr,
      nullptr);
  return media;
}

inline GMedia* Letter() { return Paper(5100, 6600, 120); }

// A document state with the job's medium and orientation.
inline GState* DocumentState(GMedia* media = Letter(), int16_t orientation = 0) {
  auto* state = new GState(AttributeId::kDocumentState);
  state->SetAttribute(media);
  state->SetAttribute(new GValueAttribute(orientation, AttributeId::kOrientation));
  return state;
}

// The page state the recorder makes: medium, orientation and the transform
// that puts the origin at the printable corner.
inline GState* PageState(GMedia* media = Letter(), int16_t orientation = 0) {
  auto* state = new GState(AttributeId::kPageState);
  state->SetAttribute(new GTransformAttribute(0, media->GetImageableOrigin(), GScalePair()));
  state->SetAttribute(media);
  state->SetAttribute(new GValueAttribute(orientation, AttributeId::kOrientation));
  return state;
}

inline GCommandBase* DocumentStart(GState* state) {
  return new GDocumentStart(RWWString(u"doc"), RWWString(u"out"), nullptr, state,
                            AttributeId::kDocumentState);
}

inline GCommandBase* Drawing() {
  return new GRectangleGraphic(GRect16(10, 10, 100, 100), new GGraphicBundle);
}

// The leaves of what a filter returned, composites walked in order.
inline void Flatten(GCommandBase* command, std::vector<GCommandBase*>* out) {
  if (command == nullptr) return;
  if (command->IsComposite() == 0) {
    out->push_back(command);
    return;
  }
  std::unique_ptr<GIteratorBase> walk(command->CreateIterator());
  while (walk != nullptr && walk->Advance()) {
    Flatten(dynamic_cast<GCommandBase*>(walk->Current()), out);
  }
}

// The class names of the leaves, one word each: "PageStart", "Null",
// "Rectangle", ...
inline std::string Describe(const std::vector<GCommandBase*>& leaves) {
  std::string text;
  for (GCommandBase* leaf : leaves) {
    if (!text.empty()) text += ' ';
    switch (leaf->isA()) {
      case ClassId::GDocumentStart:
        text += "DocumentStart";
        break;
      case ClassId::GDocumentEnd:
        text += "DocumentEnd";
        break;
      case ClassId::GPageStart:
        text += "PageStart";
        break;
      case ClassId::GPageEnd:
        text += "PageEnd";
        break;
      case ClassId::GNullCommand:
        text += "Null";
        break;
      case ClassId::GRectangleGraphic:
        text += "Rectangle";
        break;
      default:
        text += std::to_string(leaf->isA());
        break;
    }
  }
  return text;
}

// The transform a leaf carries in its attached state (bundle or page state),
// or null.
inline GTransformAttribute* TransformOf(GCommandBase* command) {
  auto* state = dynamic_cast<GState*>(command->GetAttachedObject());
  if (state == nullptr) return nullptr;
  return dynamic_cast<GTransformAttribute*>(state->FindByClassId(GTransformAttribute::kClassId));
}

struct Placement {
  int16_t rotation;
  int16_t x;
  int16_t y;
  float scale;
};

inline Placement PlacementOf(const GTransformAttribute& transform) {
  GPoint16 offset;
  GScalePair scale;
  transform.GetOffset(&offset);
  transform.GetScale(&scale);
  return {transform.GetRotation(), offset.GetX(), offset.GetY(), scale.GetX()};
}

}  // namespace filtertest
