// GPrinterDataBase: abstract access to the data a printer reports about itself.
//
// A provider opened through the port registry answers with one of these; the
// driver context asks it to bring a device configuration up to date and then
// destroys it. The two 32-bit values and the name are given at construction
// and their meaning belongs to the implementation; they are plain numbers,
// never object addresses. The two narrow texts start empty and are filled by
// the implementation.
#pragma once

#include <cstdint>

#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GConfiguration;

class GPrinterDataBase {
 public:
  GPrinterDataBase(const uint32_t& firstValue, const uint32_t& secondValue, const RWWString& name)
      : firstValue_(firstValue), secondValue_(secondValue), name_(name) {}
  GPrinterDataBase(const GPrinterDataBase&) = delete;
  GPrinterDataBase& operator=(const GPrinterDataBase&) = delete;
  virtual ~GPrinterDataBase() = default;

  // Nonzero when the printer's model name could be read.
  virtual int HasModelName() const = 0;
  virtual RWCString& FirstText() { return firstText_; }
  virtual RWCString& SecondText() { return secondText_; }
  // Brings `configuration` up to date from the printer; `checkModel` nonzero
  // asks the implementation to verify that the model matches first. Answers 0
  // on success, else a status of the implementation.
  virtual int UpdateDeviceConfiguration(GConfiguration* configuration, int32_t checkModel) = 0;

  uint32_t GetFirstValue() const { return firstValue_; }
  uint32_t GetSecondValue() const { return secondValue_; }
  const RWWString& GetName() const { return name_; }

 private:
  uint32_t firstValue_;
  uint32_t secondValue_;
  RWWString name_;
  RWCString firstText_;
  RWCString secondText_;
};
