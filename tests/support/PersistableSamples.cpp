#include "PersistableSamples.h"

#include "GPersistableNumbers.h"
#include "MPersistentComposite.h"

namespace {

GObjectBase* MakeComposite() {
  auto* root = new MPersistentComposite(10);
  auto* inner = new MPersistentComposite(11);
  auto* shared = new GPersistableULong(0xDEADBEEF);
  inner->AddChild(shared);
  inner->AddChild(new GPersistableLong(-5));
  root->AddChild(inner);
  root->AddChild(shared);
  return root;
}

GObjectBase* MakeAssociationList() {
  auto* list = new MAssociationList(12);
  list->Insert(new MPersistentAssociation(new GPersistableULong(1), new GPersistableLong(-1), 3));
  list->Insert(new MPersistentAssociation(new GPersistableULong(2), nullptr, 4));
  return list;
}

}  // namespace

const std::vector<PersistableSample>& PersistableSamples() {
  static const std::vector<PersistableSample> samples = {
      {"MPersistentComposite", ClassId::MPersistentComposite, MakeComposite},
      {"MPersistentAssociation", ClassId::MPersistentAssociation,
       [] {
         return new MPersistentAssociation(new GPersistableLong(7), new MPersistentComposite(8),
                                           9);
       }},
      {"MAssociationList", ClassId::MAssociationList, MakeAssociationList},
      {"GPersistableLong", ClassId::GPersistableLong,
       [] {
         auto* n = new GPersistableLong(-123456);
         n->SetId(77);
         return n;
       }},
      {"GPersistableULong", ClassId::GPersistableULong,
       [] {
         auto* n = new GPersistableULong(4000000000u);
         n->SetId(78);
         return n;
       }},
  };
  return samples;
}

const std::vector<RWClassID>& NonCreatableClassIds() {
  static const std::vector<RWClassID> ids = {ClassId::GCountedPtr};
  return ids;
}
