/*
 * Turns a JSON printer-model source into a persisted object tree and back. BuildModel reads and
 * checks the source and fills both a normalised copy and the root composite, which WriteModelFile
 * then stores; ReadModelFile restores such a root and DumpModel prints it as the same kind of
 * normalised JSON. The two directions share one layout: the root's children are the device tree,
 * then the resource, tray and form mappings, found again by position. A change to that order or
 * count has to be made in BuildModel and DumpModel together.
 */
#include "zrmodel/GModelBuilder.h"

#include <filesystem>
#include <utility>

#include "device/GAttributeIds.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "device/GResourceMapping.h"
#include "foundation/GStreamWrappers.h"
#include "rw/RWWString.h"
#include "zrmodel/GModelClasses.h"
#include "zrmodel/GModelFields.h"

namespace {

// Paths arrive as UTF-8 and the stream wrappers are given wide names, so the conversion happens
// once here.
RWWString WideName(const std::string& path) { return RWWString(RWUtf8ToUtf16(path)); }

// The root of a device tree holds the page filters and then the printer
// object, once, as its last configured child.
void CheckDeviceTree(const GPeripheralComposite& tree, const GModelLocation& location) {
  const GCountedPtrVector& children = tree.ConfiguredChildren().Children();
  const GModelLocation where = location.Key("children");
  if (children.Count() == 0) {
    ThrowModelError(where, "the device tree has no printer object (class GPrinter, id 76)");
  }
  // With three children, indexes 0 and 1 must not be the printer and index 2 must be. Since an
  // earlier printer is refused, this also keeps the printer unique.
  for (uint32_t index = 0; index < children.Count(); ++index) {
    const GObjectBase* child = children.At(index).Get();
    const bool last = index + 1 == children.Count();
    const bool printer = child->isA() == GPrinter::kClassId;
    if (printer && !last) {
      ThrowModelError(where.Index(index),
                      "the printer object must be the last child, after the "
                      "page filters");
    }
    if (last && !printer) {
      ThrowModelError(where.Index(index),
                      "the last child must be the printer object (class "
                      "GPrinter, id 76)");
    }
    if (printer && child->GetId() != AttributeId::kPrinter) {
      ThrowModelError(where.Index(index),
                      "the printer object has id 76, not " + std::to_string(child->GetId()));
    }
  }
}

// Checks range, null, attribute ID and exact class in one step, so that DumpModel may downcast the
// result without a test of its own.
const GObjectBase& ChildWithId(const GCountedPtrVector& children, uint32_t index, int32_t id,
                               RWClassID classId, const GModelLocation& location) {
  const GObjectBase* child = index < children.Count() ? children.At(index).Get() : nullptr;
  if (child == nullptr || child->GetId() != id || child->isA() != classId) {
    ThrowModelError(location, "the root's child " + std::to_string(index) +
                                  " is not the expected object with id " + std::to_string(id));
  }
  return *child;
}

}  // namespace

GModelBuild BuildModel(GModelSource& source) {
  GModelReader reader(source);
  GModelBuild build;
  build.normalised = GJson::object();
  GModelFields fields(source, source.Resolve(source.Root()),
                      {"format", "deviceTree", "resourceMappings", "trayMappings", "formMappings"},
                      "a printer model", &build.normalised);
  if (!fields.Has("format")) fields.Missing("format");
  const GSourceValue format = fields.Value("format");
  // This compares JSON values, so the string "1" does not match the number 1.
  if (*format.value != kModelFormat) {
    ThrowModelError(format.location, "format " + format.value->dump() +
                                         " is not known (this "
                                         "builder reads format " +
                                         std::to_string(kModelFormat) + ")");
  }
  build.normalised["format"] = kModelFormat;

  auto root = std::make_unique<MPersistentComposite>(0);
  const GSourceValue treeSource = fields.Value("deviceTree");
  // The slot supplies ID 353 when the source gives none. It also lets through classes derived from
  // the composite, which is why the exact class is tested again after the read.
  const GModelSlot treeSlot{GPeripheralComposite::kClassId, "a peripheral composite", nullptr,
                            AttributeId::kDeviceTree};
  GJson tree;
  std::unique_ptr<GObjectBase> object = reader.ReadObject(treeSource, treeSlot, &tree);
  // Errors about the tree should point at the object itself, so the location is taken from the
  // resolved value and not from the place that refers to it.
  const GModelLocation treeLocation = source.Resolve(treeSource).location;
  if (object->isA() != GPeripheralComposite::kClassId) {
    ThrowModelError(treeLocation, "the device tree's root is a GPeripheralComposite");
  }
  if (object->GetId() != AttributeId::kDeviceTree) {
    ThrowModelError(treeLocation.Key("id"),
                    "the device tree has id 353, not " + std::to_string(object->GetId()));
  }
  CheckDeviceTree(static_cast<const GPeripheralComposite&>(*object), treeLocation);
  build.normalised["deviceTree"] = std::move(tree);
  // The root owns the tree from here on. It is added first because DumpModel expects it at index
  // 0.
  root->AddChild(object.release());

  root->AddChild(
      ReadMappingArray(reader, fields, "resourceMappings", AttributeId::kResourceMappings, true)
          .release());
  root->AddChild(
      ReadMappingArray(reader, fields, "trayMappings", AttributeId::kTrayMappings, true).release());
  // Form mappings may be absent; an empty list is still added so that the root keeps four
  // children.
  root->AddChild(ReadMappingArray(reader, fields, "formMappings", AttributeId::kFormMappings, false)
                     .release());
  build.root = std::move(root);
  return build;
}

void WriteModelFile(const GObjectBase& root, const std::string& path) {
  // The inner block ends the writer's life before the file is removed, since Windows refuses to
  // delete a file that is still open.
  bool written = false;
  {
    GStreamWriter writer(WideName(path), kStreamBinary);
    RWvostream* stream = writer.GetStream();
    if (stream != nullptr && stream->good()) {
      *stream << &root;
      written = stream->good();
    }
  }
  if (!written) {
    std::error_code ignored;
    // The error code overload does not throw, so a file that was never created cannot replace the
    // message below.
    std::filesystem::remove(path, ignored);
    throw GModelError(path + ": cannot be written");
  }
}

std::unique_ptr<GObjectBase> ReadModelFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw GModelError(path + ": cannot be read");
  GStreamReader reader(WideName(path), kStreamBinary);
  RWvistream* stream = reader.GetStream();
  GObjectBase* object = nullptr;
  if (stream != nullptr) *stream >> object;
  // Ownership is taken before the checks, so a restored object is freed if one of them throws.
  std::unique_ptr<GObjectBase> root(object);
  if (stream == nullptr || !stream->good() || root == nullptr) {
    throw GModelError(path + ": not a model file (no object could be restored from it)");
  }
  // One stored root must use up the whole file; trailing bytes mean it is something else or was
  // appended to.
  if (const size_t left = stream->bytesRemaining(); left != 0) {
    throw GModelError(path + ": " + std::to_string(left) + " bytes follow the stored model");
  }
  return root;
}

GJson DumpModel(const GObjectBase& root, const std::string& label) {
  const GModelLocation top{label, "", 0};
  // The exact class is tested before the static_cast below, which would not notice a wrong one.
  if (root.isA() != MPersistentComposite::kClassId) {
    ThrowModelError(top, "the stored root is not a persistent composite");
  }
  const GCountedPtrVector& children = static_cast<const MPersistentComposite&>(root).Children();
  if (children.Count() != 4) {
    ThrowModelError(top, "the stored root has " + std::to_string(children.Count()) +
                             " children, not the device tree and three mapping lists");
  }
  GModelDumper dumper;
  GJson out;
  out["format"] = kModelFormat;
  out["deviceTree"] = dumper.DumpObject(
      ChildWithId(children, 0, AttributeId::kDeviceTree, GPeripheralComposite::kClassId, top),
      top.Key("deviceTree"));
  const std::pair<const char*, int32_t> lists[] = {
      {"resourceMappings", AttributeId::kResourceMappings},
      {"trayMappings", AttributeId::kTrayMappings},
      {"formMappings", AttributeId::kFormMappings}};
  // Index 0 was the device tree, so the three lists sit at 1, 2 and 3, in the order of the array
  // above.
  uint32_t index = 1;
  for (const auto& [key, id] : lists) {
    const auto& list = static_cast<const GResourceMappingList&>(
        ChildWithId(children, index++, id, GResourceMappingList::kClassId, top));
    out[key] = DumpMappingArray(dumper, list, top.Key(key));
  }
  return out;
}
