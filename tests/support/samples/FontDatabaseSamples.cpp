// Samples of the printer-resident font classes: a description with several
// symbol sets, a list with both name tables, and a composite of two lists.
#include <memory>

#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GStringAttribute.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/MPersistentComposite.h"
#include "tests/support/PersistableSamples.h"

namespace {

// Supplies font descriptions, lists and a composite as registered factories, each call returning a
// newly allocated object. The same description helper makes the standalone sample and fills the
// lists, and the list helper in turn fills the composite. Only the face name and the height vary
// between descriptions.
GDeviceFontDescription* SampleDescription(const char* face, int16_t height) {
  return new GDeviceFontDescription(face, "DEV-FONT", 16, {16, 3, 9}, 700, 1, 0x30, 1, 0, height,
                                    12, GDeviceFontDescription::kSourceDimm);
}

MAssociationList* NameTable(uint32_t key, const char* name) {
  auto* table = new MAssociationList(5);
  table->Insert(
      new MPersistentAssociation(new GPersistableULong(key), new GStringAttribute(name, 0)));
  return table;
}

GDeviceFontList* SampleList(int32_t id) {
  auto* list = new GDeviceFontList(id);
  std::unique_ptr<GDeviceFontDescription> first(SampleDescription("Serif,Roman", 12));
  std::unique_ptr<GDeviceFontDescription> second(SampleDescription("Mono", 0));
  // Add receives a reference while the unique_ptrs still own both descriptions and delete them on
  // return, so the list must not depend on these two objects afterwards.
  list->Add(*first);
  list->Add(*second);
  list->SetRevision(9);
  list->SetFontNumberNames(NameTable(12, "font twelve"));
  list->SetAlternateNames(NameTable(0xABCD, "alternate"));
  return list;
}

const PersistableSampleRegistration registration({
    {"GDeviceFontDescription", ClassId::GDeviceFontDescription,
     [] { return SampleDescription("Serif,Roman", 12); }},
    {"GDeviceFontList", ClassId::GDeviceFontList, [] { return SampleList(420); }},
    {"GDeviceFontListComposite", ClassId::GDeviceFontListComposite,
     [] {
       auto* composite = new GDeviceFontListComposite;
       // The two lists have equal contents and differ only in their ID, 420 or 422, so the ID is
       // what tells them apart.
       composite->AddList(SampleList(420));
       composite->AddList(SampleList(422));
       return composite;
     }},
});

}  // namespace
