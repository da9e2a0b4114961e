// What the watermark tests share: job settings laid out as the printing side
// reads them (the choice 379 in the job options 364, the list 378 in the
// definitions 366), entries made like the adapter's defaults, and readers of
// what ended up stored.
#pragma once

#include <string>
#include <vector>

#include "device/GRangeAttribute.h"
#include "foundation/GStringConversion.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/effects/GWatermarkAdapter.h"
#include "uiext/framework/GSettingsPriv.h"

namespace uiext_test {

// An entry named `name` printing `text`, 48 points, diagonal, light grey.
inline GAttributeComposite* WatermarkEntry(const char* name, const char* text) {
  return Composite(380, {String(384, name), String(385, text), String(386, "Arial"), Value(387, 0),
                         Value(388, 1), Value(389, 0), Value(390, 48), Value(392, 0), Value(393, 1),
                         Value(394, 0), Value(396, 0), Value(397, 0), Value(403, 224),
                         Value(398, 224), Value(399, 224), Value(400, 224)});
}

// Job settings with the choice (381 = 0, 382, 383) and the list.
inline std::vector<GObjectBase*> WatermarkSettings(int16_t use, const char* selected,
                                                   std::vector<GObjectBase*> entries) {
  return {Composite(AttributeId::kJobOptions,
                    {Composite(AttributeId::kWatermarkChoice,
                               {Value(381, 0), Value(382, use), String(383, selected)})}),
          Composite(AttributeId::kWatermarkSettings, {Composite(378, std::move(entries))})};
}

class WatermarkTestBase : public ModulePageTest {
 protected:
  // A colour printer with sizes 8 to 200 points.
  void UsePrinter(bool colour = true) {
    driver_.Configure(new GRangeAttribute(8, 200, 1, 48, 391));
    driver_.Configure(Value(339, colour ? 1 : 0));
  }
  GObjectBase* List() { return Settings()->FindById(378); }
  // The names of the list's entries, in order.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (GObjectBase* entry : uiext_detail::ChildrenOf(List())) {
      auto* name = static_cast<GStringAttribute*>(entry->FindById(384));
      names.push_back(name != nullptr ? name->GetValue().data() : "<none>");
    }
    return names;
  }
  std::string Selected() { return StringSetting(383); }
  static std::string Narrow(const RWWString& wide) {
    RWCString narrow;
    WideToNarrow(wide, narrow);
    return narrow.data();
  }
  static RWWString Wide(const char* narrow) {
    RWWString wide;
    NarrowToWide(narrow, wide);
    return wide;
  }
};

}  // namespace uiext_test
