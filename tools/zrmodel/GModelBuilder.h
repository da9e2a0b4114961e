// GModelBuilder: a printer-model source in, a model file out, and a model
// file back to the normalised source it was built from.
//
// A model source (docs/models.md) is one JSON object:
//   "format": 1,
//   "deviceTree": the root peripheral composite (attribute ID 353): its
//                 configured children are the page filters, then the printer
//                 object (GPrinter, ID 76) as the last child;
//   "resourceMappings": paper-size mappings (list ID 191),
//   "trayMappings": paper-source mappings (list ID 84),
//   "formMappings": form mappings (list ID 194; optional, empty by default).
// The model file holds one persisted root object, an MPersistentComposite
// whose children are these four, written through a binary stream (kind 1):
// what the driver server loads.
//
// Every function reports a problem by throwing GModelError with a message
// that names the file and the place; the program's entry point catches it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/GAttributeIds.h"
#include "foundation/MPersistentComposite.h"
#include "zrmodel/GModelSource.h"

inline constexpr int32_t kModelFormat = 1;

struct GModelBuild {
  // The source with every field present, defaults filled in, includes and
  // media sets expanded, comments gone: what a dump of the model shows.
  GJson normalised;
  std::unique_ptr<MPersistentComposite> root;
};

// Reads, checks and builds the model a source describes.
GModelBuild BuildModel(GModelSource& source);

// Writes a model root into a model file; a file left half written is removed.
void WriteModelFile(const GObjectBase& root, const std::string& path);

// Restores the root object of a model file; the caller owns it.
std::unique_ptr<GObjectBase> ReadModelFile(const std::string& path);

// The normalised source of a restored model root; `label` names it in
// messages.
GJson DumpModel(const GObjectBase& root, const std::string& label);
