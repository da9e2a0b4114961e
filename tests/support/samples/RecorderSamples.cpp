// Samples and dispatch rows of the command composites.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GCommandCompositeOnDisk.h"
#include "graphics/GControlCommands.h"
#include "tests/support/CommandPlayCases.h"
#include "tests/support/PersistableSamples.h"

namespace {

RWWString SampleSpoolName() {
  // Built on the first call and then kept, so the persistence sample and the play case name the
  // same spool file.
  static const std::string path =
      (std::filesystem::path(::testing::TempDir()) / "recorder-sample.zst").string();
  // Widens one char to one char16_t without decoding, which holds for an ASCII path.
  return RWWString(std::u16string(path.begin(), path.end()));
}

GCommandComposite* MakeCommandComposite() {
  // The state gets its attribute before it is handed to the composite, so the sample covers a
  // state with content.
  auto* state = new GState(7);
  state->SetAttribute(new GStringAttribute("frame", 407));
  auto* composite = new GCommandComposite(state, 41);
  // The composite's state is shared with a child: stored once, shared again.
  composite->AddChild(new GNullCommand(state, 1));
  // This child is built without a state, next to one that has the shared state.
  composite->AddChild(new GJobAbort(2));
  return composite;
}

GCommandCompositeOnDisk* MakeOnDiskComposite() {
  auto* info = new GState(9);
  // The two attributes are stored under ids that the composite's own class defines.
  info->SetAttribute(new GStringAttribute("fonts.fnt", GCommandCompositeOnDisk::kFontFileNameId));
  info->SetAttribute(new GStringAttribute("5A17", GCommandCompositeOnDisk::kDeviceHandleId));
  return new GCommandCompositeOnDisk(SampleSpoolName(), GCommandCompositeOnDisk::kModeTemporary,
                                     info, 42);
}

static PersistableSampleRegistration registration({
    {"GCommandComposite", ClassId::GCommandComposite, [] { return MakeCommandComposite(); }},
    {"GCommandCompositeOnDisk", ClassId::GCommandCompositeOnDisk,
     [] { return MakeOnDiskComposite(); }},
});

// The last column is null because no single Play method stands for a composite. The first row uses
// a composite with an id and no children, not the populated sample above.
static CommandPlayCaseRegistration playCases({
    // Empty: walking a composite plays its children.
    {"GCommandComposite", ClassId::GCommandComposite, [] { return new GCommandComposite(41); },
     nullptr},
    {"GCommandCompositeOnDisk", ClassId::GCommandCompositeOnDisk,
     [] { return MakeOnDiskComposite(); }, nullptr},
});

}  // namespace
