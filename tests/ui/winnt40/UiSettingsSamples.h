// Job settings holding a watermark choice and its definitions, as the
// watermark and document-event tests need them.
#pragma once

#include <memory>
#include <string>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"

// Builds a settings tree in memory, so that a test can state a watermark in one call.
// WatermarkSettings makes the root, hangs the job options with the copies and the choice under it,
// then a list with one WatermarkEntry per sample. Choice and definitions are tied by name alone,
// and nothing here compares them, so a test can choose a name that no definition has. A sample
// left at its defaults still gives a complete entry.
struct GWatermarkSample {
  std::string name = "Draft";
  std::string text = "DRAFT";
  std::string face = "DejaVu Sans";
  int16_t points = 72;
  int16_t angleMode = 1;
  int16_t angle = 0;
  int16_t red = 0, green = 0, blue = 0;
  int16_t level = 128;
  int16_t style = 0;
};

inline GAttributeComposite* WatermarkEntry(const GWatermarkSample& sample) {
  using namespace AttributeId;
  // The entry has ID 0, so its name child is what tells it from the others. The caller gets a raw
  // pointer and must put it into a tree or delete it.
  auto* entry = new GAttributeComposite(0);
  entry->AddChild(new GStringAttribute(sample.name.c_str(), kWatermarkName));
  entry->AddChild(new GStringAttribute(sample.text.c_str(), kWatermarkText));
  entry->AddChild(new GStringAttribute(sample.face.c_str(), kWatermarkFace));
  entry->AddChild(new GValueAttribute(sample.points, kWatermarkPoints));
  entry->AddChild(new GValueAttribute(sample.angleMode, kWatermarkAngleMode));
  entry->AddChild(new GValueAttribute(sample.angle, kWatermarkAngle));
  entry->AddChild(new GValueAttribute(sample.red, kWatermarkRed));
  entry->AddChild(new GValueAttribute(sample.green, kWatermarkGreen));
  entry->AddChild(new GValueAttribute(sample.blue, kWatermarkBlue));
  entry->AddChild(new GValueAttribute(sample.level, kWatermarkLevel));
  entry->AddChild(new GValueAttribute(sample.style, kWatermarkStyle));
  return entry;
}

// Settings (360) choosing `chosen` with the first-page flag `firstPageOnly`,
// with the definitions given; `copies` in the job options.
inline std::unique_ptr<GAttributeComposite> WatermarkSettings(
    const std::string& chosen, int16_t firstPageOnly,
    std::initializer_list<GWatermarkSample> definitions, int16_t copies = 1) {
  using namespace AttributeId;
  auto settings = std::make_unique<GAttributeComposite>(kSettings);
  // The nodes below the root are made with new and handed to their parent through AddChild; the
  // returned pointer holds the root.
  auto* jobOptions = new GAttributeComposite(kJobOptions);
  jobOptions->AddChild(new GValueAttribute(copies, kCopies));
  auto* choice = new GAttributeComposite(kWatermarkChoice);
  choice->AddChild(new GValueAttribute(firstPageOnly, kWatermarkFirstPageOnly));
  choice->AddChild(new GValueAttribute(0, kWatermarkDisabled));
  choice->AddChild(new GStringAttribute(chosen.c_str(), kWatermarkChoiceName));
  jobOptions->AddChild(choice);
  settings->AddChild(jobOptions);
  auto* watermarks = new GAttributeComposite(kWatermarkSettings);
  auto* list = new GAttributeComposite(kWatermarkList);
  // Samples are added in the order given, and a repeated name is added again. With no definitions
  // the list node is still there, without children.
  for (const GWatermarkSample& sample : definitions) list->AddChild(WatermarkEntry(sample));
  watermarks->AddChild(list);
  settings->AddChild(watermarks);
  return settings;
}
