// GPrinterQueueBase: the abstract identifier of a printer queue.
//
// The driver server files its per-printer objects under one of these. Each
// deliverable that talks to the spooler derives its own identifier (printer
// handle plus printer, model and port names) and decides what "equal" means.
#pragma once

class GPrinterQueueBase {
 public:
  GPrinterQueueBase() = default;
  virtual ~GPrinterQueueBase() = default;

  // Nonzero when both identify the same printer queue; the base knows nothing
  // to compare and answers 0.
  virtual int IsEqual(const GPrinterQueueBase& /*other*/) const { return 0; }
  // Nonzero when both printers are of the same model.
  virtual int IsSameModel(const GPrinterQueueBase& other) const = 0;

 protected:
  GPrinterQueueBase(const GPrinterQueueBase&) = default;
  GPrinterQueueBase& operator=(const GPrinterQueueBase&) = default;
};
