// A peripheral for the settings-model tests: records every value-attribute
// device operation it receives and answers a status chosen per attribute ID.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "GEnumAttribute.h"
#include "GPeripheralBase.h"
#include "GRangeAttribute.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

class RecordingPeripheral : public GPeripheralBase {
 public:
  struct Call {
    std::string operation;
    int32_t attributeId;
  };

  int16_t ApplyTo(GPeripheralBase*) override { return 0; }

  int16_t ApplyValue(GValueAttribute* a) override { return Record("Value", a); }
  int16_t ApplyString(GStringAttribute* a) override { return Record("String", a); }
  int16_t ApplyEnum(GEnumAttribute* a) override { return Record("Enum", a); }
  int16_t ApplyRange(GRangeAttribute* a) override { return Record("Range", a); }

  std::vector<Call> calls;
  std::map<int32_t, int16_t> statusById;

 private:
  int16_t Record(const char* operation, GAttributeBase* attribute) {
    calls.push_back({operation, attribute->GetId()});
    const auto found = statusById.find(attribute->GetId());
    return found == statusById.end() ? int16_t{0} : found->second;
  }
};
