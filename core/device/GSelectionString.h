// GSelectionString: a text paired with a 16-bit setting value. Printer model
// files carry lists of them; a back end or the job-control layer looks a
// setting's value up among them and writes the text of the one it finds.
//
// IsSame: same object, or same class and id with the same value and the same
// text byte for byte.
// Persisted form after the root level: version word 1, the text (unsigned
// 32-bit length, then the bytes), the value (signed 16-bit).
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"
#include "rw/RWCString.h"

class GSelectionString : public GObjectBase {
  G_DECLARE_COLLECTABLE(GSelectionString)

 public:
  static constexpr RWClassID kClassId = ClassId::GSelectionString;

  // Empty text, value 0, id 0.
  GSelectionString() = default;
  GSelectionString(const RWCString& text, const int16_t& value, const int32_t& id = 0);
  GSelectionString(const GSelectionString& other) = default;
  GSelectionString& operator=(const GSelectionString& other);

  const RWCString& GetString() const { return text_; }
  int16_t GetValue() const { return value_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

 private:
  int16_t value_ = 0;
  RWCString text_;
};
