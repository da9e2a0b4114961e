// GConfiguration: a peripheral's installed options and other configuration
// objects (capability sets, mapping lists, value attributes, nested
// configurations), kept without duplicates. Attribute ID 198 marks a
// peripheral's configuration.
//
// Children are any persistable objects, shared by counted pointer as in
// MPersistentComposite (its searches, removals, iterator and persisted form),
// with one rule added to AddChild: an object that is not itself a
// GConfiguration and IsSame one of the children is refused; it is deleted
// unless something still shares it by counted pointer (so an object the
// configuration already holds stays).
//
// Persisted form: the persistent composite, then version word 1.
#pragma once

#include <cstdint>

#include "foundation/MPersistentComposite.h"

class GConfiguration : public MPersistentComposite {
  G_DECLARE_COLLECTABLE(GConfiguration)

 public:
  static constexpr RWClassID kClassId = ClassId::GConfiguration;

  GConfiguration();
  explicit GConfiguration(const int32_t& id);
  // Shares the children.
  GConfiguration(const GConfiguration& other);
  GConfiguration& operator=(const GConfiguration& other);
  ~GConfiguration() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using MPersistentComposite::restoreGuts;
  using MPersistentComposite::saveGuts;
  int IsKindOf(RWClassID classId) const override;

  // Appends `child` (null: nothing) unless the duplicate rule above refuses it.
  void AddChild(GObjectBase* child) override;
};
