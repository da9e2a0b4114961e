// A PCL 5e job fixture with colour: a configuration with a paper table, a
// 2 x 2 dither matrix at 600 dpi and, when asked, the model's colour class
// and the colour-treatment maps; paints for raster tests (the bitmaps come
// from PdlPageFixture.h).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "device/GConfiguration.h"
#include "device/GValueAttribute.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GPaletteTable.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GBitmap.h"
#include "graphics/GColorPaint.h"
#include "tests/core/pdl/Pcl5ePageFixture.h"

inline GColorPaint PclColor(uint8_t r, uint8_t g, uint8_t b) {
  return GColorPaint(new GRGBColor(r, g, b, 0));
}

class Pcl5eColorTest : public Pcl5eJobTest {
 protected:
  // Thresholds of the 2 x 2 matrix, row by row.
  static constexpr uint8_t kThresholds[4] = {64, 128, 192, 255};

  // `colorClass` -1 leaves the model's colour class out.
  GConfiguration* Configure(int colorClass = -1) {
    auto* configuration = new GConfiguration;
    configuration->AddChild(new MAssociationList(192));
    auto* matrices = new MPersistentComposite(330);
    matrices->AddChild(new GDitherMatrix(2, 2, kThresholds, 600, 0));
    configuration->AddChild(matrices);
    if (colorClass >= 0) {
      configuration->AddChild(new GValueAttribute(static_cast<int16_t>(colorClass), 339));
    }
    backEnd_.SetConfiguration(configuration);
    configured_ = true;
    return configuration;
  }
  // Starts a job and a Letter page; `colorMode` -1 leaves the job's colour
  // mode out (monochrome); `medium` (taken over) replaces Letter.
  void Start(int colorMode = -1, int colorClass = -1, GMedia* medium = nullptr) {
    if (!configured_) Configure(colorClass);
    if (colorMode >= 0) SetJob(296, colorMode);
    SetMedium(medium != nullptr ? medium : Letter());
    ASSERT_EQ(StartDocument(), 0);
    StartPage();
  }
  PclJob Finish() {
    EndPage();
    return EndDocument();
  }
  bool configured_ = false;

  // Escape tokens "&p#S" (object types) in the job.
  static int ObjectTypeCommands(const PclJob& job) {
    int count = 0;
    for (const PclToken& t : job.tokens) {
      count += t.kind == PclToken::kEscape && t.parameterized == '&' && t.group == 'p' &&
                       t.parameter == 'S'
                   ? 1
                   : 0;
    }
    return count;
  }
};
