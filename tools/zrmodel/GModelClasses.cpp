/*
 * Translates between model JSON and the persisted device objects, driven by one table with a row
 * per class. GModelReader::ReadObject resolves a value, finds its row, checks that the class suits
 * the slot and calls the row's read function, which comes back to ReadObject for nested objects.
 * GModelDumper::DumpObject takes the opposite path from a class ID to the row's dump function.
 * While reading, a normalised JSON copy grows beside the objects: GModelFields records the simple
 * fields, and the readers store nested lists and objects themselves. That copy and a later dump
 * should agree, so a read function and its dump function must change together.
 */
#include "zrmodel/GModelClasses.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <utility>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GBin.h"
#include "device/GCapabilities.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GDisplayString.h"
#include "device/GEnumAttribute.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GTray.h"
#include "device/GValueAttribute.h"
#include "filters/GBookletFilter.h"
#include "filters/GChromaWiseFilter.h"
#include "filters/GEmulateMarginsFilter.h"
#include "filters/GFitToSizeFilter.h"
#include "filters/GManualDuplexFilter.h"
#include "filters/GNupFilter.h"
#include "filters/GReverseFilter.h"
#include "filters/GScalePageFilter.h"
#include "filters/GWatermarkFilter.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/MPersistentComposite.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/PclTemplateWriter.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pjl/GPJL.h"
#include "pdl/postscript/GPostScript.h"
#include "zrmodel/GMediaSet.h"
#include "zrmodel/GModelFields.h"

namespace {

using ObjectPtr = std::unique_ptr<GObjectBase>;
using AddFunction = std::function<void(ObjectPtr object, const GModelLocation& where)>;

// Reads the fields of one class and builds the object; the "class" and "id"
// fields are already read.
using ReadFunction = ObjectPtr (*)(GModelReader& reader, GModelFields& fields, int32_t id);
// Writes the fields of one built object after "class" and "id".
using DumpFunction = void (*)(GModelDumper& dumper, const GObjectBase& object,
                              const GModelLocation& where, GJson& out);

// One class the model format knows. ReadObject finds a row by name and DumpObject by class ID, so
// both have to be unique in the table.
struct ClassEntry {
  const char* name;
  RWClassID classId;
  // The attribute ID used when neither the source nor the slot gives one.
  int32_t defaultId;
  // The class's own keys. "class" and "id" are left out here because ReadObject appends them for
  // every class.
  std::vector<std::string> fields;
  // A default instance, for the kind test of a slot before the fields are read.
  GObjectBase* (*make)();
  // Returns a finished object owned by the caller, or throws; the object under construction is
  // held by a unique_ptr meanwhile.
  ReadFunction read;
  // Downcasts the object without a test, relying on DumpObject having matched the exact class ID
  // with this row.
  DumpFunction dump;
};

const GModelSlot kAnySlot{};
// No class is implied, so an item in such a slot has to name its class; the ID falls back to the
// class's default.
const GModelSlot kAttributeSlot{GAttributeBase::kClassId, "an attribute", nullptr, {}};
const GModelSlot kPeripheralSlot{GPeripheralBase::kClassId, "a peripheral", nullptr, {}};
// Items here may leave out "class" and are then read as GMedia. An explicit class is still
// accepted if it is a kind of GMedia.
const GModelSlot kMediaSlot{GMedia::kClassId, "a medium (GMedia)", "GMedia", {}};
const GModelSlot kMappingSlot{
    GResourceMapping::kClassId, "a resource mapping", "GResourceMapping", {}};

// Marks a list item that stands for many generated media. ReadChoices looks for it before it
// treats the item as an object with a class.
const std::string kMediaSetKey = "$mediaSet";

// The attribute IDs under which the printer finds its two chains; a stage
// takes the one of its chain unless the source says otherwise.

std::string ClassNameOf(const GObjectBase& object);

// --- reading helpers -------------------------------------------------------

// Reads the array `key` (absent: empty) of objects for `slot`; each built
// object goes to `add`, and the normalised list to the output.
void ReadChildren(GModelReader& reader, GModelFields& fields, const char* key,
                  const GModelSlot& slot, const AddFunction& add) {
  // The normalised list is built in the same order in which the objects are handed to `add`.
  GJson list = GJson::array();
  for (const GSourceValue& item : fields.Items(key)) {
    GJson child;
    ObjectPtr object = reader.ReadObject(item, slot, &child);
    // Ownership moves to `add`, which may refuse the object by throwing; the item's own location
    // goes along so that the message can point at it.
    add(std::move(object), item.location);
    list.push_back(std::move(child));
  }
  // Written even when the source has no such key. An absent list thus becomes [], which is also
  // what DumpChildren gives for a container without children.
  fields.Out()[key] = std::move(list);
}

// An AddFunction that hands the object to `container` and refuses what the
// container did not keep (its Entries did not grow).
AddFunction AddUnlessRefused(GObjectBase& container, std::string refusal) {
  // The closure refers to the container, so it must not outlive it. The refusal text is moved in
  // and ends the message after the class name and ID.
  return [&container, refusal = std::move(refusal)](ObjectPtr object, const GModelLocation& where) {
    const uint32_t before = container.Entries();
    // Name and ID are taken now because the pointer is given away next, and a refused object may
    // no longer exist when the message is put together.
    const std::string name = ClassNameOf(*object);
    const int32_t id = object->GetId();
    container.AddChild(object.release());
    // Growth is the sign of acceptance: 2 entries before and 3 after means kept, 2 and 2 means
    // refused. Without this test a dropped child would be missing from the model and yet appear in
    // the normalised JSON.
    if (container.Entries() == before) {
      ThrowModelError(where, "class " + name + " with id " + std::to_string(id) + " " + refusal);
    }
  };
}

// Reads the nested "displayName" object of trays, bins and paper-handling devices. It can be left
// out altogether, and each of its three parts can be left out too.
GDisplayString ReadDisplayName(GModelSource& source, GModelFields& fields) {
  GJson out;
  GDisplayString name;
  if (fields.Has("displayName")) {
    // The nested reader records its fields in `out`, which is put into the parent's output once
    // the name is complete.
    GModelFields inner(source, fields.Value("displayName"), {"resourceId", "text", "module"},
                       "a display name", &out);
    name.SetResourceId(static_cast<uint16_t>(inner.Integer("resourceId", kUInt16Range, 0)));
    name.SetText(RWCString(inner.String("text", "")));
    name.SetModuleName(RWCString(inner.String("module", "")));
  } else {
    // Has to equal what DumpDisplayName gives for a default-constructed name, because `name` stays
    // untouched on this path.
    out = GJson{{"resourceId", 0}, {"text", ""}, {"module", ""}};
  }
  fields.Out()["displayName"] = out;
  return name;
}

// Gives a nested object. The classes that are display strings themselves use DumpDisplayFields,
// which writes the same three keys straight into the object.
GJson DumpDisplayName(const GDisplayString& name) {
  return GJson{{"resourceId", name.GetResourceId()},
               {"text", name.GetText().str()},
               {"module", name.GetModuleName().str()}};
}

GJson DumpChildren(GModelDumper& dumper, const GCountedPtrVector& children,
                   const GModelLocation& where) {
  GJson list = GJson::array();
  for (uint32_t index = 0; index < children.Count(); ++index) {
    const GObjectBase* child = children.At(index).Get();
    // An empty slot is an error and is not skipped: skipping would shift the later children to
    // other indexes and lose the fact that the stored list had a gap.
    if (child == nullptr) ThrowModelError(where.Index(index), "empty child slot");
    list.push_back(dumper.DumpObject(*child, where.Index(index)));
  }
  return list;
}

// --- containers --------------------------------------------------------------

ObjectPtr ReadPersistentComposite(GModelReader& reader, GModelFields& fields, int32_t id) {
  // Children may be of any known class and go in without a refusal test, unlike those of a
  // configuration or an attribute composite.
  auto composite = std::make_unique<MPersistentComposite>(id);
  ReadChildren(reader, fields, "children", kAnySlot,
               [&composite](ObjectPtr object, const GModelLocation&) {
                 composite->AddChild(object.release());
               });
  return composite;
}

void DumpPersistentComposite(GModelDumper& dumper, const GObjectBase& object,
                             const GModelLocation& where, GJson& out) {
  // The table uses this function for GConfiguration as well, so that class must stay derived from
  // MPersistentComposite.
  const auto& composite = static_cast<const MPersistentComposite&>(object);
  out["children"] = DumpChildren(dumper, composite.Children(), where.Key("children"));
}

// A child the configuration does not take stops the build, so the normalised list and the object
// hold the same children.
ObjectPtr ReadConfiguration(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto configuration = std::make_unique<GConfiguration>(id);
  ReadChildren(reader, fields, "children", kAnySlot,
               AddUnlessRefused(*configuration, "repeats an earlier child of the configuration"));
  return configuration;
}

// Like ReadConfiguration, but the slot admits attributes only; another class is turned away by
// ReadObject before the composite sees it.
ObjectPtr ReadAttributeComposite(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto composite = std::make_unique<GAttributeComposite>(id);
  ReadChildren(reader, fields, "children", kAttributeSlot,
               AddUnlessRefused(*composite, "was refused by the composite"));
  return composite;
}

void DumpAttributeComposite(GModelDumper& dumper, const GObjectBase& object,
                            const GModelLocation& where, GJson& out) {
  // The table also names this function for GState, which makes the cast depend on GState being a
  // GAttributeComposite.
  const auto& composite = static_cast<const GAttributeComposite&>(object);
  out["children"] = DumpChildren(dumper, composite.Children(), where.Key("children"));
}

// Fills `state` from the array `key`; a state holds one attribute per class
// and attribute ID.
void ReadStateChildren(GModelReader& reader, GModelFields& fields, const char* key, GState& state) {
  // Kept apart from ReadState because ReadPeripheralParts fills two states from the same key of
  // its own object.
  ReadChildren(reader, fields, key, kAttributeSlot,
               AddUnlessRefused(state,
                                "repeats an attribute of the state (a state holds one "
                                "attribute per class and id)"));
}

// A state that stands as an object of its own, with its attributes under "children"; a
// peripheral's states come from "defaultState" instead.
ObjectPtr ReadState(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto state = std::make_unique<GState>(id);
  ReadStateChildren(reader, fields, "children", *state);
  return state;
}

// The choices of an enumerated attribute: all of one class, none the same as
// another; then the index of the current one.
void ReadChoices(GModelReader& reader, GModelFields& fields, const char* key,
                 const GModelSlot& slot, GEnumAttribute& choices) {
  GJson list = GJson::array();
  // Both kinds of item, written out and generated from a media set, pass through this one check.
  auto add = [&choices](ObjectPtr object, const GModelLocation& where) {
    const GCountedPtrVector& held = choices.Children();
    // The first choice fixes the class for the rest. If it is a GValueAttribute, a
    // GStringAttribute after it is refused even though the slot admits both.
    if (held.Count() != 0 && held.At(0).Get()->isA() != object->isA()) {
      ThrowModelError(where, "a choice of class " + ClassNameOf(*object) + " in a list of class " +
                                 ClassNameOf(*held.At(0).Get()));
    }
    // The class test had to come first, since this call gives the object away.
    AddUnlessRefused(choices, "is the same as an earlier choice")(std::move(object), where);
  };
  for (const GSourceValue& item : fields.Items(key)) {
    // An item is resolved before the media-set key is looked for, because the key shows in the
    // value an item stands for and not necessarily in the item as written.
    const GSourceValue resolved = reader.Source().Resolve(item);
    // ReadEnum comes through here too, so the key is recognised among the children of a plain
    // enumerated attribute as well as in a pool.
    if (resolved.value->is_object() && resolved.value->contains(kMediaSetKey)) {
      GJson unused;
      // Accepts the media-set key alone, so an item cannot mix a set with fields of a single
      // medium. The record of it goes to `unused` because the normalised source lists the
      // generated media and not the set.
      GModelFields wrapper(reader.Source(), resolved, {kMediaSetKey}, "a media set item", &unused);
      for (GGeneratedMedia& media :
           ExpandMediaSet(reader.Source(), wrapper.Value(kMediaSetKey.c_str()))) {
        // A GSourceValue points to its JSON, so the generated object is handed to the source to
        // keep it in existence. The location stays that of the paper entry, which is the place a
        // reader can correct.
        const GSourceValue generated{reader.Source().Keep(std::move(media.json)), media.location};
        GJson child;
        // Generated media go through the same field checks and the same duplicate test as written
        // ones. Two resolutions, two orientations and three papers give 12 separate choices here.
        add(reader.ReadObject(generated, slot, &child), media.location);
        list.push_back(std::move(child));
      }
      continue;
    }
    GJson child;
    add(reader.ReadObject(resolved, slot, &child), resolved.location);
    list.push_back(std::move(child));
  }
  fields.Out()[key] = std::move(list);
  const uint32_t count = choices.Children().Count();
  // Counted after expansion: a set that yields 12 media allows 0 to 11. An empty list allows just
  // 0, and the special case keeps count - 1 from wrapping round to a huge unsigned number.
  const int64_t current = fields.Integer("current", GIntRange{0, count == 0 ? 0 : count - 1}, 0);
  // The current choice is passed as a pointer to a child the list already holds, so this can
  // happen only after the children were added.
  if (count != 0) choices.SetCurrent(choices.Children().At(static_cast<uint32_t>(current)).Get());
}

// Finds the current choice by address and not by value. An empty list or a current pointer that
// matches no child gives 0, the same number ReadChoices uses as its default.
int64_t CurrentIndex(const GEnumAttribute& choices) {
  const GAttributeBase* current = choices.GetCurrent();
  for (uint32_t index = 0; index < choices.Children().Count(); ++index) {
    if (choices.Children().At(index).Get() == current) return index;
  }
  return 0;
}

// Choices may be attributes of whatever class, provided they share it; ReadChoices enforces that.
ObjectPtr ReadEnum(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto choices = std::make_unique<GEnumAttribute>(id);
  ReadChoices(reader, fields, "children", kAttributeSlot, *choices);
  return choices;
}

void DumpEnum(GModelDumper& dumper, const GObjectBase& object, const GModelLocation& where,
              GJson& out) {
  const auto& choices = static_cast<const GEnumAttribute&>(object);
  // The children are dumped in held order, which is what gives the number in "current" its
  // meaning.
  out["children"] = DumpChildren(dumper, choices.Children(), where.Key("children"));
  out["current"] = CurrentIndex(choices);
}

// A pool is filled as an enumerated attribute, but under the key "media" and with a slot that
// implies GMedia, so its items need no "class".
ObjectPtr ReadMediaPool(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto pool = std::make_unique<GMediaPool>(id);
  ReadChoices(reader, fields, "media", kMediaSlot, *pool);
  return pool;
}

void DumpMediaPool(GModelDumper& dumper, const GObjectBase& object, const GModelLocation& where,
                   GJson& out) {
  const auto& pool = static_cast<const GMediaPool&>(object);
  // Lists the single media even if the source used a media set; a dump does not fold them back
  // into one.
  out["media"] = DumpChildren(dumper, pool.Children(), where.Key("media"));
  out["current"] = CurrentIndex(pool);
}

// --- values ------------------------------------------------------------------

ObjectPtr ReadValue(GModelReader&, GModelFields& fields, int32_t id) {
  // The value is required. Its range is tested before the cast, so 40000 is reported and does not
  // turn into -25536.
  return std::make_unique<GValueAttribute>(
      static_cast<int16_t>(fields.Integer("value", kInt16Range)), id);
}

void DumpValue(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  out["value"] = static_cast<const GValueAttribute&>(object).GetValue();
}

// The ChromaWise settings: for text, graphics and images a pair of the
// colour-map selector (column 0) and the halftone selector (column 1).
constexpr const char* kChromaWiseKinds[] = {"text", "graphics", "images"};

ObjectPtr ReadChromaWise(GModelReader&, GModelFields& fields, int32_t id) {
  auto chroma = std::make_unique<GChromaWiseAttribute>(id);
  // Selectors are stored as bytes, so the range is tested here, ahead of the casts.
  constexpr GIntRange kSelector{0, 255};
  // The kind also indexes the three key names, so kKinds must not grow without a new name. For
  // "graphics": [3, 1], kind 1 gets 3 in column 0 and 1 in column 1.
  for (int32_t kind = 0; kind < GChromaWiseAttribute::kKinds; ++kind) {
    const auto [colorMap, halftone] = fields.Pair(kChromaWiseKinds[kind], kSelector);
    chroma->SetSetting(kind, 0, static_cast<uint8_t>(colorMap));
    chroma->SetSetting(kind, 1, static_cast<uint8_t>(halftone));
  }
  return chroma;
}

void DumpChromaWise(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& chroma = static_cast<const GChromaWiseAttribute&>(object);
  for (int32_t kind = 0; kind < GChromaWiseAttribute::kKinds; ++kind) {
    // GetSetting delivers through a pointer, so each variable has a defined value beforehand.
    uint8_t colorMap = 0;
    uint8_t halftone = 0;
    chroma.GetSetting(kind, 0, &colorMap);
    chroma.GetSetting(kind, 1, &halftone);
    out[kChromaWiseKinds[kind]] = GJson::array({colorMap, halftone});
  }
}

// The 32-bit counterpart of ReadValue, with the same required field and a wider range.
ObjectPtr ReadValue32(GModelReader&, GModelFields& fields, int32_t id) {
  return std::make_unique<GValue32Attribute>(
      static_cast<int32_t>(fields.Integer("value", kInt32Range)), id);
}

void DumpValue32(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  out["value"] = static_cast<const GValue32Attribute&>(object).GetValue();
}

ObjectPtr ReadRange(GModelReader&, GModelFields& fields, int32_t id) {
  const int64_t minimum = fields.Integer("minimum", kInt16Range);
  // The bounds depend on each other, so the order of these reads matters: the minimum limits the
  // maximum, and both then limit the value. Equal bounds are allowed and leave one possible value.
  const int64_t maximum = fields.Integer("maximum", GIntRange{minimum, kInt16Range.maximum});
  // A step of 0 is refused, and 1 is assumed. It is not compared with the distance between the
  // bounds.
  const int64_t step = fields.Integer("step", GIntRange{1, kInt16Range.maximum}, 1);
  // With minimum 10 and maximum 50, a missing value becomes 10 and 51 is refused.
  const int64_t value = fields.Integer("value", GIntRange{minimum, maximum}, minimum);
  // Each number lies within 16 bits by now, so the casts do not change it.
  return std::make_unique<GRangeAttribute>(
      static_cast<int16_t>(minimum), static_cast<int16_t>(maximum), static_cast<int16_t>(step),
      static_cast<int16_t>(value), id);
}

void DumpRange(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& range = static_cast<const GRangeAttribute&>(object);
  out["minimum"] = range.GetMinimum();
  out["maximum"] = range.GetMaximum();
  out["step"] = range.GetStep();
  out["value"] = range.GetValue();
}

// Here "value" has no default; an empty string has to be written out.
ObjectPtr ReadString(GModelReader&, GModelFields& fields, int32_t id) {
  return std::make_unique<GStringAttribute>(RWCString(fields.String("value")), id);
}

void DumpString(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  out["value"] = static_cast<const GStringAttribute&>(object).GetValue().str();
}

// Reads the three parts from the object's own fields, for the two classes that use them at top
// level. ReadDisplayName reads the same parts from a nested object.
GDisplayString ReadDisplayFields(GModelFields& fields) {
  GDisplayString name;
  name.SetResourceId(static_cast<uint16_t>(fields.Integer("resourceId", kUInt16Range, 0)));
  name.SetText(RWCString(fields.String("text", "")));
  name.SetModuleName(RWCString(fields.String("module", "")));
  return name;
}

void DumpDisplayFields(const GDisplayString& name, GJson& out) {
  out["resourceId"] = name.GetResourceId();
  out["text"] = name.GetText().str();
  out["module"] = name.GetModuleName().str();
}

ObjectPtr ReadDisplayString(GModelReader&, GModelFields& fields, int32_t id) {
  auto name = std::make_unique<GDisplayString>(ReadDisplayFields(fields));
  // ReadDisplayFields knows nothing of the ID, so it is set on the copy.
  name->SetId(id);
  return name;
}

void DumpDisplayString(GModelDumper&, const GObjectBase& object, const GModelLocation&,
                       GJson& out) {
  DumpDisplayFields(static_cast<const GDisplayString&>(object), out);
}

ObjectPtr ReadDisplayStringAttribute(GModelReader&, GModelFields& fields, int32_t id) {
  // The number and the empty strings are placeholders for the constructor; the fields just below
  // replace them.
  auto attribute = std::make_unique<GDisplayStringAttribute>(id, 0, "", "");
  attribute->SetDisplayString(ReadDisplayFields(fields));
  return attribute;
}

void DumpDisplayStringAttribute(GModelDumper&, const GObjectBase& object, const GModelLocation&,
                                GJson& out) {
  DumpDisplayFields(*static_cast<const GDisplayStringAttribute&>(object).GetDisplayString(), out);
}

ObjectPtr ReadSelectionString(GModelReader&, GModelFields& fields, int32_t id) {
  // Read into locals because the order in which constructor arguments are evaluated is
  // unspecified. This way a missing text is reported before a bad value.
  const std::string text = fields.String("text");
  const auto value = static_cast<int16_t>(fields.Integer("value", kInt16Range));
  return std::make_unique<GSelectionString>(RWCString(text), value, id);
}

void DumpSelectionString(GModelDumper&, const GObjectBase& object, const GModelLocation&,
                         GJson& out) {
  const auto& selection = static_cast<const GSelectionString&>(object);
  out["text"] = selection.GetString().str();
  out["value"] = selection.GetValue();
}

// Upper limit of "size". The highest bit number that can be listed is one less, 4095.
constexpr int64_t kMaxCapabilityBits = 4096;

ObjectPtr ReadCapabilities(GModelReader&, GModelFields& fields, int32_t id) {
  // An ordered set does two jobs: it exposes repeated bits and gives the highest one at its end.
  std::set<int64_t> bits;
  for (const GSourceValue& item : fields.Items("bits")) {
    const int64_t number =
        CheckInteger(*item.value, item.location, GIntRange{0, kMaxCapabilityBits - 1});
    if (!bits.insert(number).second) {
      ThrowModelError(item.location, "bit " + std::to_string(number) + " is listed twice");
    }
  }
  // -1 stands for no bits, which makes the smallest and the default size 0.
  const int64_t highest = bits.empty() ? -1 : *bits.rbegin();
  // Bits 0 and 5 need a size of at least 6, and 6 is what they get by default. A larger size is
  // kept, so that unused bits at the top survive a round trip.
  const int64_t size =
      fields.Integer("size", GIntRange{highest + 1, kMaxCapabilityBits}, highest + 1);
  // The normalised list is ascending whatever the source order, [5, 0] becoming [0, 5], because
  // DumpCapabilities scans upwards.
  fields.Out()["bits"] = GJson(std::vector<int64_t>(bits.begin(), bits.end()));
  auto capabilities = std::make_unique<GCapabilities>(id, static_cast<uint32_t>(size));
  // The size given to the constructor covers the highest bit, so each number set here lies inside
  // it.
  for (int64_t bit : bits) capabilities->SetCapability(static_cast<uint32_t>(bit));
  return capabilities;
}

void DumpCapabilities(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& capabilities = static_cast<const GCapabilities&>(object);
  out["size"] = capabilities.GetSize();
  GJson bits = GJson::array();
  // The size bounds the scan and is dumped as well, since the bits that are set do not show how
  // many unset ones follow them.
  for (uint32_t bit = 0; bit < capabilities.GetSize(); ++bit) {
    if (capabilities.HasCapability(bit)) bits.push_back(bit);
  }
  out["bits"] = bits;
}

// --- mappings ----------------------------------------------------------------

ObjectPtr ReadMapping(GModelReader&, GModelFields& fields, int32_t id) {
  // A mapping without "stringId" gets the marker for no string; the other two values are required.
  const auto stringId =
      static_cast<int32_t>(fields.Integer("stringId", kInt32Range, GResourceMapping::kNoString));
  const auto publicCode = static_cast<uint16_t>(fields.Integer("publicCode", kUInt16Range));
  const auto deviceValue = static_cast<int16_t>(fields.Integer("deviceValue", kInt16Range));
  return std::make_unique<GResourceMapping>(stringId, publicCode, deviceValue, id);
}

// The getters use other words than the source: "publicCode" comes from GetPublicId and
// "deviceValue" from GetDeviceId. The reader passes them to the constructor in the order string,
// public, device.
void DumpMapping(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& mapping = static_cast<const GResourceMapping&>(object);
  out["stringId"] = mapping.GetStringId();
  out["publicCode"] = mapping.GetPublicId();
  out["deviceValue"] = mapping.GetDeviceId();
}

ObjectPtr ReadMappingList(GModelReader& reader, GModelFields& fields, int32_t id) {
  // Not required here, so a list object without "mappings" is valid and empty. The duplicate
  // checks are those of the model's top-level lists.
  return ReadMappingArray(reader, fields, "mappings", id, false);
}

void DumpMappingList(GModelDumper& dumper, const GObjectBase& object, const GModelLocation& where,
                     GJson& out) {
  // Uses the same dump as the three top-level lists, but places it under a key of this object.
  out["mappings"] = DumpMappingArray(dumper, static_cast<const GResourceMappingList&>(object),
                                     where.Key("mappings"));
}

ObjectPtr ReadAssociationList(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto list = std::make_unique<MAssociationList>(id);
  GJson entries = GJson::array();
  for (const GSourceValue& item : fields.Items("entries")) {
    GJson entry;
    // The pair is a plain object with two keys, not a class of its own, so it has neither "class"
    // nor "id".
    GModelFields pair(reader.Source(), item, {"key", "value"}, "an association", &entry);
    GJson keyJson;
    GJson valueJson;
    // Key and value can be objects of any known class and have to name it, as the slot implies
    // none.
    ObjectPtr key = reader.ReadObject(pair.Value("key"), kAnySlot, &keyJson);
    ObjectPtr value = reader.ReadObject(pair.Value("value"), kAnySlot, &valueJson);
    // Refuses a repeated key while both objects are still owned here, so the throw frees them.
    // Once inserted, two equal keys could not be told apart by a search.
    if (list->FindAssociation(*key) != nullptr) {
      ThrowModelError(item.location, "the key repeats an earlier association's key");
    }
    // Ownership moves in two steps: the association takes key and value, and the list takes the
    // association.
    list->Insert(new MPersistentAssociation(key.release(), value.release()));
    // Nested objects are not recorded by GModelFields, so their normalised forms are put in by
    // hand.
    entry["key"] = std::move(keyJson);
    entry["value"] = std::move(valueJson);
    entries.push_back(std::move(entry));
  }
  fields.Out()["entries"] = std::move(entries);
  return list;
}

void DumpAssociationList(GModelDumper& dumper, const GObjectBase& object,
                         const GModelLocation& where, GJson& out) {
  const auto& list = static_cast<const MAssociationList&>(object);
  GJson entries = GJson::array();
  for (uint32_t index = 0; index < list.Children().Count(); ++index) {
    const GModelLocation at = where.Key("entries").Index(index);
    const GObjectBase* child = list.Children().At(index).Get();
    // The kind has to be tested before the static_cast below, and the null test before the call on
    // the child.
    if (child == nullptr || !child->IsKindOf(MPersistentAssociation::kClassId)) {
      ThrowModelError(at, "an association list holds something other than an association");
    }
    const auto* association = static_cast<const MPersistentAssociation*>(child);
    // The source format requires both halves, so a half-empty association could not be read back
    // and is reported.
    if (association->GetKey() == nullptr || association->GetValue() == nullptr) {
      ThrowModelError(at, "an association without a key or a value");
    }
    // The JSON library makes an object, not an array, from a braced list whose elements are pairs
    // starting with a string.
    entries.push_back(
        GJson{{"key", dumper.DumpObject(*association->GetKey(), at.Key("key"))},
              {"value", dumper.DumpObject(*association->GetValue(), at.Key("value"))}});
  }
  out["entries"] = std::move(entries);
}

// --- form-to-tray assignments ---------------------------------------------------

// The database's defaults (form 0, media type 11913) are not persisted, so
// the source gives only the assignments, in the order they are kept.
ObjectPtr ReadFormToTrayDatabase(GModelReader& reader, GModelFields& fields, int32_t id) {
  // The constructor takes no ID, so it is set separately.
  auto database = std::make_unique<GFormToTrayDatabase>();
  database->SetId(id);
  GJson list = GJson::array();
  for (const GSourceValue& item : fields.Items("assignments")) {
    GJson entry;
    GModelFields assignment(reader.Source(), item, {"tray", "form", "mediaType"}, "an assignment",
                            &entry);
    // The tray is required, while form and media type fall back to the database's own defaults.
    // The normalised entry spells them out, so an item with just a tray comes out with all three
    // fields.
    const auto tray = static_cast<int16_t>(assignment.Integer("tray", kInt16Range));
    const auto form = static_cast<int16_t>(
        assignment.Integer("form", kInt16Range, GFormToTrayDatabase::kDefaultForm));
    const auto mediaType = static_cast<int16_t>(
        assignment.Integer("mediaType", kInt16Range, GFormToTrayDatabase::kDefaultMediaType));
    // Assigning a tray again replaces its first assignment: refuse what the
    // database would drop.
    if (database->HasTray(tray) != 0) {
      ThrowModelError(assignment.Where("tray"),
                      "tray " + std::to_string(tray) + " is assigned twice");
    }
    database->SetAssociation(tray, form, mediaType);
    // `entry` was filled by the reads above, in contrast to the association list, where the nested
    // parts are added by hand.
    list.push_back(std::move(entry));
  }
  fields.Out()["assignments"] = std::move(list);
  return database;
}

void DumpFormToTrayDatabase(GModelDumper&, const GObjectBase& object, const GModelLocation& where,
                            GJson& out) {
  const auto& database = static_cast<const GFormToTrayDatabase&>(object);
  const GCountedPtrVector& associations = database.GetAssociations().Children();
  GJson list = GJson::array();
  for (uint32_t index = 0; index < associations.Count(); ++index) {
    // The cast gives null both for an empty slot and for an object of another class, so the single
    // test below covers the two cases.
    const auto* association =
        dynamic_cast<const GFormToTrayAssociation*>(associations.At(index).Get());
    if (association == nullptr) {
      ThrowModelError(where.Key("assignments").Index(index),
                      "a form-to-tray database holds something other than an assignment");
    }
    list.push_back(GJson{{"tray", association->GetTray()},
                         {"form", association->GetForm()},
                         {"mediaType", association->GetMediaType()}});
  }
  out["assignments"] = std::move(list);
}

// --- paper -------------------------------------------------------------------

ObjectPtr ReadMedia(GModelReader&, GModelFields& fields, int32_t id) {
  const std::string name = fields.String("name");
  // The paper itself must have at least one dot each way, while the imageable area and its origin
  // may be 0.
  const GIntRange positive{1, kInt16Range.maximum};
  const GIntRange nonNegative{0, kInt16Range.maximum};
  const auto [width, height] = fields.Pair("size", positive);
  const auto [imageableWidth, imageableHeight] = fields.Pair("imageableSize", nonNegative);
  const auto [originX, originY] = fields.Pair("imageableOrigin", nonNegative);
  // The sums are formed before the values are narrowed. On paper 4960 wide with an origin of 100,
  // an imageable width of 4860 reaches the edge exactly and passes, and 4861 is refused.
  if (originX + imageableWidth > width || originY + imageableHeight > height) {
    ThrowModelError(fields.Where("imageableSize"), "the imageable area reaches past the paper");
  }
  // The range alone would admit 45, and the remainder test that follows cuts it down to 0, 90, 180
  // and 270. Nothing here swaps width and height for a turned sheet; the sizes are taken as given.
  const int64_t orientation = fields.Integer("orientation", GIntRange{0, 270}, 0);
  if (orientation % 90 != 0) {
    ThrowModelError(fields.Where("orientation"), "orientation " + std::to_string(orientation) +
                                                     " is not one of 0, 90, 180, 270");
  }
  // Resolutions are stored in 16 unsigned bits and 0 is refused; each axis has its own default.
  const GIntRange dpi{1, kUInt16Range.maximum};
  const int64_t xResolution = fields.Integer("xResolution", dpi, GMedia::kDefaultResolution);
  const int64_t yResolution = fields.Integer("yResolution", dpi, GMedia::kDefaultResolution);
  // A medium written by hand gets 0 when "mediaId" is missing, whereas a media set falls back to
  // the paper ID.
  const int64_t mediaId = fields.Integer("mediaId", kUInt16Range, 0);
  const std::string secondaryName = fields.String("secondaryName", "");
  const std::string mediaTypeName = fields.String("mediaTypeName", "");
  const int64_t paperId = fields.Integer("paperId", kInt16Range);
  // Narrows two checked numbers, none above 32767, into the point type the constructor takes.
  auto point = [](int64_t x, int64_t y) {
    return GPoint16(static_cast<int16_t>(x), static_cast<int16_t>(y));
  };
  // The attribute ID stands in the middle of the arguments, between the resolutions and the media
  // ID. Several neighbours are integers that convert silently, so a swapped pair would still
  // compile.
  return std::make_unique<GMedia>(
      name.c_str(), point(width, height), point(imageableWidth, imageableHeight),
      point(originX, originY), static_cast<int32_t>(orientation), static_cast<int16_t>(paperId),
      static_cast<uint16_t>(xResolution), static_cast<uint16_t>(yResolution), id,
      static_cast<uint16_t>(mediaId), secondaryName.c_str(), mediaTypeName.c_str());
}

void DumpMedia(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& media = static_cast<const GMedia&>(object);
  // Writes a point as [x, y], the form that fields.Pair reads back.
  auto pair = [](const GPoint16& point) { return GJson::array({point.GetX(), point.GetY()}); };
  out["name"] = media.GetName().str();
  out["size"] = pair(media.GetSize());
  out["imageableSize"] = pair(media.GetImageableSize());
  out["imageableOrigin"] = pair(media.GetImageableOrigin());
  out["orientation"] = media.GetOrientation();
  out["xResolution"] = media.GetXResolution();
  out["yResolution"] = media.GetYResolution();
  out["mediaId"] = media.GetMediaId();
  out["secondaryName"] = media.GetSecondaryName().str();
  out["mediaTypeName"] = media.GetMediaTypeName().str();
  out["paperId"] = media.GetPaperId();
}

// Capacity and level of a tray or bin: sheet counts, -1 when not reported;
// a reported level lies within the capacity.
std::pair<int32_t, int32_t> ReadCapacityAndLevel(GModelFields& fields) {
  // -1 is a legal value and also the default, so an explicit -1 and a missing field are the same.
  const int64_t capacity = fields.Integer("capacity", GIntRange{-1, kInt32Range.maximum}, -1);
  // The limit follows the capacity: with 500 the level may be -1 to 500, and with an unreported
  // capacity of -1 it can only be -1.
  const int64_t level = fields.Integer("level", GIntRange{-1, std::max<int64_t>(capacity, -1)}, -1);
  return {static_cast<int32_t>(capacity), static_cast<int32_t>(level)};
}

// Builds a tray with an optional medium. The medium is read before the tray exists because the
// tray's constructor takes it.
ObjectPtr ReadTray(GModelReader& reader, GModelFields& fields, int32_t id) {
  const std::string name = fields.String("name");
  const auto trayId = static_cast<int16_t>(fields.Integer("trayId", kInt16Range));
  const auto first = static_cast<int32_t>(fields.Integer("firstValue", kInt32Range, 0));
  const auto second = static_cast<int32_t>(fields.Integer("secondValue", kInt32Range, 0));
  const auto [capacity, level] = ReadCapacityAndLevel(fields);
  std::unique_ptr<GMedia> media;
  // A missing medium and an explicit null mean the same.
  if (fields.Has("media") && !fields.Value("media").value->is_null()) {
    GJson mediaJson;
    ObjectPtr object = reader.ReadObject(fields.Value("media"), kMediaSlot, &mediaJson);
    // The cast relies on the slot: ReadObject has already refused whatever is not a kind of
    // GMedia.
    media.reset(static_cast<GMedia*>(object.release()));
    fields.Out()["media"] = std::move(mediaJson);
  } else {
    // Both ways of giving no medium are normalised to null, which is also what DumpTray writes.
    fields.Out()["media"] = nullptr;
  }
  const GDisplayString display = ReadDisplayName(reader.Source(), fields);
  // The tray takes over the released medium. The display name is not among the arguments and is
  // set afterwards.
  auto tray = std::make_unique<GTray>(name.c_str(), trayId, first, second, capacity, level,
                                      media.release(), id);
  tray->SetDisplayName(display);
  return tray;
}

void DumpTray(GModelDumper& dumper, const GObjectBase& object, const GModelLocation& where,
              GJson& out) {
  const auto& tray = static_cast<const GTray&>(object);
  out["name"] = tray.GetName().str();
  out["trayId"] = tray.GetTrayID();
  out["firstValue"] = tray.GetFirstValue();
  out["secondValue"] = tray.GetSecondValue();
  out["capacity"] = tray.GetCapacity();
  out["level"] = tray.GetLevel();
  // Both branches of the conditional need one type, hence the explicit GJson around the null
  // pointer.
  out["media"] = tray.GetMedia() == nullptr
                     ? GJson(nullptr)
                     : dumper.DumpObject(*tray.GetMedia(), where.Key("media"));
  out["displayName"] = DumpDisplayName(tray.GetDisplayName());
}

// Follows ReadTray, with two more numbers and no medium.
ObjectPtr ReadBin(GModelReader& reader, GModelFields& fields, int32_t id) {
  const std::string name = fields.String("name");
  const auto binId = static_cast<int16_t>(fields.Integer("binId", kInt16Range));
  const auto first = static_cast<int32_t>(fields.Integer("firstValue", kInt32Range, 0));
  const auto second = static_cast<int32_t>(fields.Integer("secondValue", kInt32Range, 0));
  const auto [capacity, level] = ReadCapacityAndLevel(fields);
  const auto test = static_cast<int32_t>(fields.Integer("testValue", kInt32Range, 0));
  const auto fourth = static_cast<int32_t>(fields.Integer("fourthValue", kInt32Range, 0));
  const GDisplayString display = ReadDisplayName(reader.Source(), fields);
  // Six of these arguments are 32-bit integers in a row, so the compiler would not notice a
  // changed order.
  auto bin =
      std::make_unique<GBin>(name.c_str(), binId, first, second, capacity, level, test, fourth, id);
  bin->SetDisplayName(display);
  return bin;
}

void DumpBin(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& bin = static_cast<const GBin&>(object);
  out["name"] = bin.GetName().str();
  out["binId"] = bin.GetBinID();
  out["firstValue"] = bin.GetFirstValue();
  out["secondValue"] = bin.GetSecondValue();
  out["capacity"] = bin.GetCapacity();
  out["level"] = bin.GetLevel();
  // The last two numbers have no counterpart in a tray; the rest, apart from the ID's name,
  // matches DumpTray.
  out["testValue"] = bin.GetTestValue();
  out["fourthValue"] = bin.GetFourthValue();
  out["displayName"] = DumpDisplayName(bin.GetDisplayName());
}

// Builds a device with its keyed members. The members are collected and sorted first and added at
// the end, because the default selection depends on their final order.
ObjectPtr ReadPaperHandlingDevice(GModelReader& reader, GModelFields& fields, int32_t id) {
  const std::string name = fields.String("name");
  const auto parent = static_cast<int32_t>(fields.Integer("parent", kInt32Range, 0));
  const auto optional = static_cast<int32_t>(fields.Integer("optional", kFlagRange, 1));
  // The default depends on the field before it: a device that is not optional counts as installed,
  // an optional one does not.
  const auto installed =
      static_cast<int32_t>(fields.Integer("installed", kFlagRange, optional == 0 ? 1 : 0));
  // Only an explicit "installed": 0 can lead here, given the default above.
  if (optional == 0 && installed == 0) {
    ThrowModelError(fields.Where("installed"), "a device that is not optional is always installed");
  }
  const auto detection = static_cast<int32_t>(fields.Integer("detectionMethod", kInt32Range, 0));
  const auto replyMode = static_cast<int32_t>(fields.Integer("replySelectionMode", kInt32Range, 0));

  // Members are kept (and stored) in table order: bucket key mod 16, then
  // the order they were added in.
  struct Member {
    // Stored in 16 bits; the wider number from the source is checked and compared for repeats
    // before it is narrowed.
    uint16_t key;
    ObjectPtr object;
    GJson json;
  };
  std::vector<Member> members;
  // Finds repeated keys, and later tells whether the selected key exists.
  std::set<int64_t> keys;
  for (const GSourceValue& item : fields.Items("members")) {
    Member member;
    // The entry's key is recorded in member.json through this pointer, so `member` may be moved
    // away only after the last read from `entry`.
    GModelFields entry(reader.Source(), item, {"key", "member"}, "a member", &member.json);
    // Key 0 is excluded because as a selection it means that there is no member.
    const int64_t key = entry.Integer("key", GIntRange{1, kUInt16Range.maximum});
    if (!keys.insert(key).second) {
      ThrowModelError(entry.Where("key"), "member key " + std::to_string(key) + " is used twice");
    }
    member.key = static_cast<uint16_t>(key);
    GJson memberJson;
    member.object = reader.ReadObject(entry.Value("member"), kAnySlot, &memberJson);
    member.json["member"] = std::move(memberJson);
    members.push_back(std::move(member));
  }
  // Keys 2, 17 and 1 fall into buckets 2, 1 and 1 and end up as 17, 1, 2. The sort must be stable,
  // since 17 and 1 share a bucket and have to stay in source order.
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    return a.key % GPaperHandlingDevice::kBucketCount < b.key % GPaperHandlingDevice::kBucketCount;
  });
  // Taken after the sort, so the default is the first member in table order and not the first in
  // the source. Of 2 and 17 it is 17.
  const int64_t firstKey = members.empty() ? 0 : members.front().key;
  const int64_t selected = fields.Integer("selected", kUInt16Range, firstKey);
  // A selection other than 0 must name a member, and 0 is accepted just for a device that has
  // none.
  if (selected != 0 ? keys.count(selected) == 0 : !members.empty()) {
    ThrowModelError(fields.Where("selected"),
                    "selected member " + std::to_string(selected) + " is not among the members");
  }
  const GDisplayString display = ReadDisplayName(reader.Source(), fields);

  auto device = std::make_unique<GPaperHandlingDevice>(name.c_str(), parent, optional, installed,
                                                       detection, replyMode, id);
  GJson list = GJson::array();
  // Objects and normalised entries are handed over in the same sorted order, so that a dump lists
  // them alike.
  for (Member& member : members) {
    device->AddMember(member.key, member.object.release());
    list.push_back(std::move(member.json));
  }
  // Selection comes after the loop because the member has to be present by then.
  device->SelectMember(static_cast<uint16_t>(selected));
  device->SetDisplayName(display);
  fields.Out()["members"] = std::move(list);
  return device;
}

void DumpPaperHandlingDevice(GModelDumper& dumper, const GObjectBase& object,
                             const GModelLocation& where, GJson& out) {
  const auto& device = static_cast<const GPaperHandlingDevice&>(object);
  out["name"] = device.GetName().str();
  out["parent"] = device.GetParent();
  out["optional"] = device.IsOptional();
  out["installed"] = device.IsInstalled();
  out["detectionMethod"] = device.GetDetectionMethod();
  out["replySelectionMode"] = device.GetReplySelectionMode();
  out["selected"] = device.GetSelectedMemberId();
  out["displayName"] = DumpDisplayName(device.GetDisplayName());
  std::vector<uint16_t> keys;
  // The device supplies its keys in its own order, and each member is then looked up by key.
  device.ListMemberIds(keys);
  GJson members = GJson::array();
  for (size_t index = 0; index < keys.size(); ++index) {
    // The position in the list serves for the error location, while the key finds the member.
    const GObjectBase* member = device.FindMember(keys[index]);
    const GModelLocation at = where.Key("members").Index(index);
    if (member == nullptr) ThrowModelError(at, "a member key without a member");
    members.push_back(
        GJson{{"key", keys[index]}, {"member", dumper.DumpObject(*member, at.Key("member"))}});
  }
  out["members"] = std::move(members);
}

// --- peripherals ---------------------------------------------------------------

// The configuration, default state and configured children of a peripheral
// composite. The current state starts as a copy of the default state.
void ReadPeripheralParts(GModelReader& reader, GModelFields& fields,
                         GPeripheralComposite& peripheral) {
  // The parts are built here with fixed attribute IDs. The source gives their children directly
  // under the peripheral and not as objects with a class and an ID.
  auto configuration = std::make_unique<GConfiguration>(AttributeId::kConfiguration);
  ReadChildren(reader, fields, "configuration", kAnySlot,
               AddUnlessRefused(*configuration, "repeats an earlier child of the configuration"));
  peripheral.SetConfiguration(configuration.release());

  // The current state is read from the same source rather than cloned: a
  // clone of an enumerated attribute starts at its first choice.
  auto state = std::make_unique<GState>(AttributeId::kPeripheralState);
  auto current = std::make_unique<GState>(AttributeId::kPeripheralState);
  ReadStateChildren(reader, fields, "defaultState", *state);
  // Reads the same key a second time and so builds a second, independent set of attributes. The
  // normalised list is written twice with the same content.
  ReadStateChildren(reader, fields, "defaultState", *current);
  // The peripheral owns two separate states, so a later change of the current one leaves the
  // default untouched.
  peripheral.SetDefaultState(state.release());
  peripheral.SetState(current.release());

  // Children must be peripherals and are added in source order without a refusal test.
  // CheckDeviceTree depends on that order for the root.
  ReadChildren(reader, fields, "children", kPeripheralSlot,
               [&peripheral](ObjectPtr object, const GModelLocation&) {
                 peripheral.AddChild(object.release());
               });
}

void DumpPeripheralParts(GModelDumper& dumper, const GPeripheralComposite& peripheral,
                         const GModelLocation& where, GJson& out) {
  const GConfiguration* configuration = peripheral.GetOwnConfiguration();
  const GState* defaultState = peripheral.GetOwnDefaultState();
  const GState* state = peripheral.GetOwnState();
  // A source-built peripheral has the three parts set, so a null marks a stored object that the
  // format cannot express. The test also guards the calls below.
  if (configuration == nullptr || defaultState == nullptr || state == nullptr) {
    ThrowModelError(where, "a peripheral without its configuration or states");
  }
  out["configuration"] =
      DumpChildren(dumper, configuration->Children(), where.Key("configuration"));
  out["defaultState"] = DumpChildren(dumper, defaultState->Children(), where.Key("defaultState"));
  // A model's current state is a copy of its default state; anything else
  // shows up as a field the source never has.
  if (state->IsSame(*defaultState) == 0) {
    out["state"] = DumpChildren(dumper, state->Children(), where.Key("state"));
  }
  // Takes the configured children, the same collection that CheckDeviceTree examines.
  out["children"] =
      DumpChildren(dumper, peripheral.ConfiguredChildren().Children(), where.Key("children"));
}

// The add-on fields and the name have defaults, so an object with just its class is a complete
// peripheral.
ObjectPtr ReadPeripheralComposite(GModelReader& reader, GModelFields& fields, int32_t id) {
  const std::string name = fields.String("name", "");
  const auto listId = static_cast<int32_t>(
      fields.Integer("addOnListId", kInt32Range, GPeripheralBase::kDefaultAddOnListId));
  const auto kind = static_cast<int32_t>(
      fields.Integer("addOnKind", kInt32Range, GPeripheralBase::kDefaultAddOnKind));
  const auto mode =
      static_cast<int32_t>(fields.Integer("addOnMode", kInt32Range, GPeripheralBase::kNoAddOns));
  // Constructed with two null pointers; configuration and states are attached by
  // ReadPeripheralParts before the object leaves this function.
  auto peripheral = std::make_unique<GPeripheralComposite>(RWCString(name), nullptr, nullptr, id,
                                                           listId, kind, mode);
  ReadPeripheralParts(reader, fields, *peripheral);
  return peripheral;
}

void DumpPeripheralComposite(GModelDumper& dumper, const GObjectBase& object,
                             const GModelLocation& where, GJson& out) {
  // Also dumps the job-control stage and the printer-language back ends, so their classes must
  // derive from GPeripheralComposite and have the same fields.
  const auto& peripheral = static_cast<const GPeripheralComposite&>(object);
  out["name"] = peripheral.GetName().str();
  out["addOnListId"] = peripheral.GetAddOnListId();
  out["addOnKind"] = peripheral.GetAddOnKind();
  out["addOnMode"] = peripheral.GetAddOnMode();
  DumpPeripheralParts(dumper, peripheral, where, out);
}

// A stage of the printer's chains (the job-control stage, a printer-language
// back end): a peripheral composite of class T with the same fields.
template <typename T>
ObjectPtr ReadStage(GModelReader& reader, GModelFields& fields, int32_t id) {
  // Must stay in step with ReadPeripheralComposite, since one dump function serves both. T needs a
  // constructor with the same seven arguments.
  const std::string name = fields.String("name", "");
  const auto listId = static_cast<int32_t>(
      fields.Integer("addOnListId", kInt32Range, GPeripheralBase::kDefaultAddOnListId));
  const auto kind = static_cast<int32_t>(
      fields.Integer("addOnKind", kInt32Range, GPeripheralBase::kDefaultAddOnKind));
  const auto mode =
      static_cast<int32_t>(fields.Integer("addOnMode", kInt32Range, GPeripheralBase::kNoAddOns));
  auto stage = std::make_unique<T>(RWCString(name), nullptr, nullptr, id, listId, kind, mode);
  ReadPeripheralParts(reader, fields, *stage);
  return stage;
}

// A printer has a mode in place of the three add-on fields, and therefore its own reader, dump and
// field list. The mode is set after construction because the constructor does not take it.
ObjectPtr ReadPrinter(GModelReader& reader, GModelFields& fields, int32_t id) {
  const std::string name = fields.String("name", "");
  const auto mode = static_cast<int32_t>(
      fields.Integer("printerMode", kInt32Range, GPrinter::kDefaultPrinterMode));
  auto printer = std::make_unique<GPrinter>(RWCString(name), nullptr, nullptr, id);
  printer->SetPrinterMode(mode);
  ReadPeripheralParts(reader, fields, *printer);
  return printer;
}

void DumpPrinter(GModelDumper& dumper, const GObjectBase& object, const GModelLocation& where,
                 GJson& out) {
  const auto& printer = static_cast<const GPrinter&>(object);
  out["name"] = printer.GetName().str();
  out["printerMode"] = printer.GetPrinterMode();
  // The common parts go through the same function as for other peripherals; the add-on values are
  // not dumped because the source has no field for them here.
  DumpPeripheralParts(dumper, printer, where, out);
}

// --- dither matrices and device fonts --------------------------------------------

constexpr GIntRange kByteRange{0, 255};
// The upper bound does not fit a signed 32-bit integer, so such numbers stay in 64 bits until they
// are checked.
constexpr GIntRange kUInt32Range{0, std::numeric_limits<uint32_t>::max()};

ObjectPtr ReadDitherMatrix(GModelReader&, GModelFields& fields, int32_t id) {
  // Each side is stored as a byte and must be at least 1, so the product below is at most 65025.
  const int64_t width = fields.Integer("width", GIntRange{1, 255});
  const int64_t height = fields.Integer("height", GIntRange{1, 255});
  const std::vector<GSourceValue> items = fields.Items("thresholds");
  // The constructor gets a bare pointer to the thresholds and no count, so their number has to be
  // right before that. A 16 by 8 matrix needs exactly 128.
  if (static_cast<int64_t>(items.size()) != width * height) {
    ThrowModelError(fields.Where("thresholds"), "expected " + std::to_string(width * height) +
                                                    " thresholds (width x height), not " +
                                                    std::to_string(items.size()));
  }
  std::vector<uint8_t> thresholds;
  for (const GSourceValue& item : items) {
    thresholds.push_back(
        static_cast<uint8_t>(CheckInteger(*item.value, item.location, kByteRange)));
  }
  // The list was read item by item, so its normalised form has to be stored here.
  fields.Out()["thresholds"] = GJson(std::vector<int64_t>(thresholds.begin(), thresholds.end()));
  const auto resolution = static_cast<uint16_t>(fields.Integer("resolution", kUInt16Range));
  const auto state = static_cast<uint32_t>(fields.Integer("state", kUInt32Range, 0));
  auto matrix = std::make_unique<GDitherMatrix>(
      static_cast<uint8_t>(width), static_cast<uint8_t>(height), thresholds.data(), resolution, id);
  // The constructor has no argument for the state.
  matrix->SetState(state);
  return matrix;
}

void DumpDitherMatrix(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& matrix = static_cast<const GDitherMatrix&>(object);
  out["width"] = matrix.GetWidth();
  out["height"] = matrix.GetHeight();
  GJson thresholds = GJson::array();
  // Rows form the outer loop, so the list runs row by row: with a width of 4, row 1 and column 2
  // give element 6, counted from 0.
  for (uint32_t row = 0; row < matrix.GetHeight(); ++row) {
    for (uint32_t column = 0; column < matrix.GetWidth(); ++column) {
      thresholds.push_back(matrix.GetValue(row, column));
    }
  }
  out["thresholds"] = thresholds;
  // The source calls this "resolution"; the matrix returns it from GetParameter.
  out["resolution"] = matrix.GetParameter();
  out["state"] = matrix.GetState();
}

// The two names are required and the rest has defaults, among them a weight of 400 and a
// technology of 1.
ObjectPtr ReadDeviceFont(GModelReader&, GModelFields& fields, int32_t id) {
  const std::string faceNames = fields.String("faceNames");
  const std::string deviceName = fields.String("deviceName");
  const auto symbolSet = static_cast<int32_t>(fields.Integer("symbolSet", kInt32Range, 0));
  std::vector<int32_t> symbolSets;
  // The list of symbol sets is separate from the single "symbolSet" and may be empty. Repeats are
  // not refused.
  for (const GSourceValue& item : fields.Items("symbolSets")) {
    symbolSets.push_back(
        static_cast<int32_t>(CheckInteger(*item.value, item.location, kInt32Range)));
  }
  fields.Out()["symbolSets"] = GJson(symbolSets);
  const auto weight = static_cast<uint16_t>(fields.Integer("weight", kUInt16Range, 400));
  const auto style = static_cast<int32_t>(fields.Integer("style", kInt32Range, 0));
  const auto typefaceClass = static_cast<int32_t>(fields.Integer("typefaceClass", kInt32Range, 0));
  const auto flag = static_cast<int32_t>(fields.Integer("flag", kInt32Range, 0));
  const auto technology = static_cast<int32_t>(fields.Integer("technology", kInt32Range, 1));
  const auto height = static_cast<int16_t>(fields.Integer("height", kInt16Range, 0));
  const auto fontNumber = static_cast<uint16_t>(fields.Integer("fontNumber", kUInt16Range, 0));
  // kSourceDimm is the highest kind accepted. CheckPcl5eTemplates later uses the kind to leave out
  // disk fonts.
  const auto sourceKind = static_cast<int32_t>(
      fields.Integer("sourceKind", GIntRange{0, GDeviceFontDescription::kSourceDimm}, 0));
  auto font = std::make_unique<GDeviceFontDescription>(
      RWCString(faceNames), RWCString(deviceName), symbolSet, symbolSets, weight, style,
      typefaceClass, flag, technology, height, fontNumber, sourceKind);
  // The ID is not a constructor argument, so it has to be set before the font is handed on.
  font->SetId(id);
  return font;
}

void DumpDeviceFont(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  const auto& font = static_cast<const GDeviceFontDescription&>(object);
  out["faceNames"] = font.GetFaceNames().str();
  out["deviceName"] = font.GetDeviceName().str();
  out["symbolSet"] = font.GetSymbolSet();
  out["symbolSets"] = GJson(font.GetSymbolSets().Values());
  out["weight"] = font.GetWeight();
  out["style"] = font.GetStyle();
  out["typefaceClass"] = font.GetTypefaceClass();
  out["flag"] = font.GetFlag();
  // The field "technology" is read back through GetScalability; the two names mean the same stored
  // number.
  out["technology"] = font.GetScalability();
  out["height"] = font.GetHeight();
  out["fontNumber"] = font.GetFontNumber();
  out["sourceKind"] = font.GetSourceKind();
}

// Both slots imply their class, so fonts and font lists in a source need no "class" field.
const GModelSlot kDeviceFontSlot{
    GDeviceFontDescription::kClassId, "a device font", "GDeviceFontDescription", {}};
const GModelSlot kDeviceFontListSlot{
    GDeviceFontList::kClassId, "a device font list", "GDeviceFontList", {}};

ObjectPtr ReadDeviceFontList(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto list = std::make_unique<GDeviceFontList>(id);
  list->SetRevision(static_cast<uint32_t>(fields.Integer("revision", kUInt32Range, 0)));
  ReadChildren(reader, fields, "fonts", kDeviceFontSlot,
               [&list](ObjectPtr object, const GModelLocation&) {
                 // The list is given a reference, and the font that was read is destroyed when
                 // this lambda returns. The list therefore must not hold on to its address.
                 list->Add(static_cast<const GDeviceFontDescription&>(*object));
               });
  return list;
}

void DumpDeviceFontList(GModelDumper& dumper, const GObjectBase& object,
                        const GModelLocation& where, GJson& out) {
  const auto& list = static_cast<const GDeviceFontList&>(object);
  out["revision"] = list.GetRevision();
  GJson fonts = GJson::array();
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    // Fonts are reached through the list's own count and At, as no child vector is used here; the
    // result has the same form as DumpChildren gives.
    fonts.push_back(dumper.DumpObject(*list.At(i), where.Key("fonts").Index(i)));
  }
  out["fonts"] = fonts;
}

ObjectPtr ReadDeviceFontLists(GModelReader& reader, GModelFields& fields, int32_t id) {
  auto lists = std::make_unique<GDeviceFontListComposite>(id);
  // In contrast to the fonts of a list, the lists themselves are released to the composite, which
  // then owns them.
  ReadChildren(
      reader, fields, "lists", kDeviceFontListSlot,
      [&lists](ObjectPtr object, const GModelLocation&) { lists->AddList(object.release()); });
  return lists;
}

void DumpDeviceFontLists(GModelDumper& dumper, const GObjectBase& object,
                         const GModelLocation& where, GJson& out) {
  const auto& lists = static_cast<const GDeviceFontListComposite&>(object);
  out["lists"] = DumpChildren(dumper, lists.Children(), where.Key("lists"));
}

// --- page filters --------------------------------------------------------------

// A page filter configured by its attribute ID alone.
template <typename T>
ObjectPtr ReadFilter(GModelReader&, GModelFields&, int32_t id) {
  // Nothing is read here: the field list of these classes is empty, and ReadObject has dealt with
  // the ID.
  return std::make_unique<T>(id);
}

// Empty on purpose, as DumpObject has already written the class and the ID, which is all these
// filters have.
void DumpFilter(GModelDumper&, const GObjectBase&, const GModelLocation&, GJson&) {}

ObjectPtr ReadManualDuplexFilter(GModelReader&, GModelFields& fields, int32_t id) {
  // The one setting of this filter besides its ID; 0 if the source leaves it out.
  const auto tray = static_cast<int16_t>(fields.Integer("tray", kInt16Range, 0));
  return std::make_unique<GManualDuplexFilter>(tray, id);
}

void DumpManualDuplexFilter(GModelDumper&, const GObjectBase& object, const GModelLocation&,
                            GJson& out) {
  // Dumps the configured tray, the value that ReadManualDuplexFilter gave to the constructor.
  out["tray"] = static_cast<const GManualDuplexFilter&>(object).GetConfiguredTray();
}

// A page filter: a named peripheral without children; its settings come
// from each job's document state.
template <typename T>
ObjectPtr ReadNamedFilter(GModelReader&, GModelFields& fields, int32_t id) {
  // T needs a constructor with name, two pointers and ID. The pointers stay null, and no
  // configuration, state or child can be given in the source.
  return std::make_unique<T>(RWCString(fields.String("name", "")), nullptr, nullptr, id);
}

void DumpNamedFilter(GModelDumper&, const GObjectBase& object, const GModelLocation&, GJson& out) {
  // The cast goes to the common peripheral base, so one function serves the different named
  // filters.
  out["name"] = static_cast<const GPeripheralBase&>(object).GetName().str();
}

// --- the PCL 5e back end ---------------------------------------------------------

// The templates a PCL 5e back end takes from its model must expand cleanly:
// the page-size commands (192) and the selection strings of the resident
// fonts (414) not on a disk (a disk font's device name is data).
void CheckPcl5eTemplates(const GPcl5e& backEnd, const GModelLocation& where) {
  GConfiguration* configuration = backEnd.GetConfiguration();
  if (configuration == nullptr) return;
  // The cast gives null when the paper list is missing or of another class, and the page-size part
  // is then skipped without an error.
  if (auto* papers =
          dynamic_cast<MAssociationList*>(configuration->FindById(AttributeId::kPaperList))) {
    for (uint32_t i = 0; i < papers->Children().Count(); ++i) {
      auto* entry = dynamic_cast<MPersistentAssociation*>(papers->Children().At(i).Get());
      // An entry whose value is not a selection string holds no command to examine and is passed
      // over.
      auto* text = entry != nullptr ? dynamic_cast<GSelectionString*>(entry->GetValue()) : nullptr;
      if (text == nullptr) continue;
      // Check answers with an empty string when the template is in order and with a description of
      // the problem otherwise.
      const std::string problem = PclTemplateWriter::Check(text->GetString().data());
      if (!problem.empty()) {
        ThrowModelError(where, "page-size command '" + std::string(text->GetString().data()) +
                                   "' (192): " + problem);
      }
    }
  }
  auto* lists = dynamic_cast<GDeviceFontListComposite*>(
      configuration->FindById(AttributeId::kDeviceFontLists));
  // The null test belongs to the loop condition, so a configuration without font lists ends the
  // loop before its first step.
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    for (uint32_t j = 0; list != nullptr && j < list->GetCount(); ++j) {
      const GDeviceFontDescription* font = list->At(j);
      // The name of a disk font is not used as a template, so it must not be held to template
      // rules.
      if (font == nullptr || font->GetSourceKind() == GDeviceFontDescription::kSourceDisk) continue;
      // A copy, because the placeholders are replaced for the check alone; the font keeps its
      // name, and the message below quotes it unchanged.
      std::string selection = font->GetDeviceName().data();
      for (const char* placeholder : {"#HEIGHT", "#WIDTH", "#PITCH"}) {
        // Replaces the first occurrence of each placeholder. "#HEIGHT" in the middle of a name
        // gives way to the template text, and what stands before and after it remains to be
        // checked.
        const size_t at = selection.find(placeholder);
        if (at != std::string::npos) selection.replace(at, std::strlen(placeholder), "%fA%A0");
      }
      const std::string problem = PclTemplateWriter::Check(selection.c_str());
      if (!problem.empty()) {
        ThrowModelError(where, "resident font selection '" +
                                   std::string(font->GetDeviceName().data()) +
                                   "' (414): " + problem);
      }
    }
  }
}

ObjectPtr ReadPcl5e(GModelReader& reader, GModelFields& fields, int32_t id) {
  ObjectPtr stage = ReadStage<GPcl5e>(reader, fields, id);
  // The check needs the configuration in place, so it follows the complete read. Its errors point
  // at "configuration" as a whole, since the objects no longer know their source locations.
  CheckPcl5eTemplates(static_cast<const GPcl5e&>(*stage), fields.Where("configuration"));
  return stage;
}

ObjectPtr ReadChromaWiseFilter(GModelReader&, GModelFields& fields, int32_t id) {
  // This filter's constructor takes one more pointer than the other named filters, so
  // ReadNamedFilter does not fit it; the dump is shared with them.
  return std::make_unique<GChromaWiseFilter>(RWCString(fields.String("name", "")), nullptr, nullptr,
                                             id, nullptr);
}

// --- the table -------------------------------------------------------------------

template <typename T>
GObjectBase* Make() {
  // Gives the table one function type for default construction of different classes. The caller
  // owns the result.
  return new T;
}

// The table is built on the first call and not changed afterwards, so pointers into it stay valid.
// To add a class, write its read and dump functions and add one row whose field list names the
// keys both of them use. Three filters take their class ID as default attribute ID, others have 0
// or the ID under which they are looked up.
const std::vector<ClassEntry>& ClassTable() {
  static const std::vector<ClassEntry> table = {
      {"MPersistentComposite",
       MPersistentComposite::kClassId,
       0,
       {"children"},
       &Make<MPersistentComposite>,
       &ReadPersistentComposite,
       &DumpPersistentComposite},
      {"GConfiguration",
       GConfiguration::kClassId,
       0,
       {"children"},
       &Make<GConfiguration>,
       &ReadConfiguration,
       &DumpPersistentComposite},
      {"MAssociationList",
       MAssociationList::kClassId,
       0,
       {"entries"},
       &Make<MAssociationList>,
       &ReadAssociationList,
       &DumpAssociationList},
      {"GAttributeComposite",
       GAttributeComposite::kClassId,
       0,
       {"children"},
       &Make<GAttributeComposite>,
       &ReadAttributeComposite,
       &DumpAttributeComposite},
      {"GState",
       GState::kClassId,
       0,
       {"children"},
       &Make<GState>,
       &ReadState,
       &DumpAttributeComposite},
      {"GEnumAttribute",
       GEnumAttribute::kClassId,
       0,
       {"children", "current"},
       &Make<GEnumAttribute>,
       &ReadEnum,
       &DumpEnum},
      {"GValueAttribute",
       GValueAttribute::kClassId,
       0,
       {"value"},
       &Make<GValueAttribute>,
       &ReadValue,
       &DumpValue},
      {"GValue32Attribute",
       GValue32Attribute::kClassId,
       0,
       {"value"},
       &Make<GValue32Attribute>,
       &ReadValue32,
       &DumpValue32},
      {"GChromaWiseAttribute",
       GChromaWiseAttribute::kClassId,
       0,
       {"text", "graphics", "images"},
       &Make<GChromaWiseAttribute>,
       &ReadChromaWise,
       &DumpChromaWise},
      {"GRangeAttribute",
       GRangeAttribute::kClassId,
       0,
       {"minimum", "maximum", "step", "value"},
       &Make<GRangeAttribute>,
       &ReadRange,
       &DumpRange},
      {"GStringAttribute",
       GStringAttribute::kClassId,
       0,
       {"value"},
       &Make<GStringAttribute>,
       &ReadString,
       &DumpString},
      {"GDisplayString",
       GDisplayString::kClassId,
       0,
       {"resourceId", "text", "module"},
       &Make<GDisplayString>,
       &ReadDisplayString,
       &DumpDisplayString},
      {"GDisplayStringAttribute",
       GDisplayStringAttribute::kClassId,
       0,
       {"resourceId", "text", "module"},
       &Make<GDisplayStringAttribute>,
       &ReadDisplayStringAttribute,
       &DumpDisplayStringAttribute},
      {"GSelectionString",
       GSelectionString::kClassId,
       0,
       {"text", "value"},
       &Make<GSelectionString>,
       &ReadSelectionString,
       &DumpSelectionString},
      {"GCapabilities",
       GCapabilities::kClassId,
       0,
       {"size", "bits"},
       &Make<GCapabilities>,
       &ReadCapabilities,
       &DumpCapabilities},
      {"GResourceMapping",
       GResourceMapping::kClassId,
       0,
       {"stringId", "publicCode", "deviceValue"},
       &Make<GResourceMapping>,
       &ReadMapping,
       &DumpMapping},
      {"GResourceMappingList",
       GResourceMappingList::kClassId,
       0,
       {"mappings"},
       &Make<GResourceMappingList>,
       &ReadMappingList,
       &DumpMappingList},
      {"GFormToTrayDatabase",
       GFormToTrayDatabase::kClassId,
       0,
       {"assignments"},
       &Make<GFormToTrayDatabase>,
       &ReadFormToTrayDatabase,
       &DumpFormToTrayDatabase},
      {"GMedia",
       GMedia::kClassId,
       GMedia::kDefaultAttributeId,
       {"name", "size", "imageableSize", "imageableOrigin", "orientation", "xResolution",
        "yResolution", "mediaId", "secondaryName", "mediaTypeName", "paperId"},
       &Make<GMedia>,
       &ReadMedia,
       &DumpMedia},
      {"GMediaPool",
       GMediaPool::kClassId,
       0,
       {"media", "current"},
       &Make<GMediaPool>,
       &ReadMediaPool,
       &DumpMediaPool},
      {"GTray",
       GTray::kClassId,
       0,
       {"name", "trayId", "firstValue", "secondValue", "capacity", "level", "media", "displayName"},
       &Make<GTray>,
       &ReadTray,
       &DumpTray},
      {"GBin",
       GBin::kClassId,
       0,
       {"name", "binId", "firstValue", "secondValue", "capacity", "level", "testValue",
        "fourthValue", "displayName"},
       &Make<GBin>,
       &ReadBin,
       &DumpBin},
      {"GPaperHandlingDevice",
       GPaperHandlingDevice::kClassId,
       0,
       {"name", "parent", "optional", "installed", "detectionMethod", "replySelectionMode",
        "members", "selected", "displayName"},
       &Make<GPaperHandlingDevice>,
       &ReadPaperHandlingDevice,
       &DumpPaperHandlingDevice},
      {"GPeripheralComposite",
       GPeripheralComposite::kClassId,
       0,
       {"name", "addOnListId", "addOnKind", "addOnMode", "configuration", "defaultState",
        "children"},
       &Make<GPeripheralComposite>,
       &ReadPeripheralComposite,
       &DumpPeripheralComposite},
      {"GPJL",
       GPJL::kClassId,
       AttributeId::kJobControlChain,
       {"name", "addOnListId", "addOnKind", "addOnMode", "configuration", "defaultState",
        "children"},
       &Make<GPJL>,
       &ReadStage<GPJL>,
       &DumpPeripheralComposite},
      {"GOcelin",
       GOcelin::kClassId,
       AttributeId::kPrinterLanguageChain,
       {"name", "addOnListId", "addOnKind", "addOnMode", "configuration", "defaultState",
        "children"},
       &Make<GOcelin>,
       &ReadStage<GOcelin>,
       &DumpPeripheralComposite},
      {"GPcl5e",
       GPcl5e::kClassId,
       AttributeId::kPrinterLanguageChain,
       {"name", "addOnListId", "addOnKind", "addOnMode", "configuration", "defaultState",
        "children"},
       &Make<GPcl5e>,
       &ReadPcl5e,
       &DumpPeripheralComposite},
      {"GPostScript",
       GPostScript::kClassId,
       AttributeId::kPrinterLanguageChain,
       {"name", "addOnListId", "addOnKind", "addOnMode", "configuration", "defaultState",
        "children"},
       &Make<GPostScript>,
       &ReadStage<GPostScript>,
       &DumpPeripheralComposite},
      {"GDitherMatrix",
       GDitherMatrix::kClassId,
       0,
       {"width", "height", "thresholds", "resolution", "state"},
       &Make<GDitherMatrix>,
       &ReadDitherMatrix,
       &DumpDitherMatrix},
      {"GDeviceFontDescription",
       GDeviceFontDescription::kClassId,
       0,
       {"faceNames", "deviceName", "symbolSet", "symbolSets", "weight", "style", "typefaceClass",
        "flag", "technology", "height", "fontNumber", "sourceKind"},
       &Make<GDeviceFontDescription>,
       &ReadDeviceFont,
       &DumpDeviceFont},
      {"GDeviceFontList",
       GDeviceFontList::kClassId,
       0,
       {"revision", "fonts"},
       &Make<GDeviceFontList>,
       &ReadDeviceFontList,
       &DumpDeviceFontList},
      {"GDeviceFontListComposite",
       GDeviceFontListComposite::kClassId,
       AttributeId::kDeviceFontLists,
       {"lists"},
       &Make<GDeviceFontListComposite>,
       &ReadDeviceFontLists,
       &DumpDeviceFontLists},
      {"GBookletFilter",
       GBookletFilter::kClassId,
       GBookletFilter::kClassId,
       {},
       &Make<GBookletFilter>,
       &ReadFilter<GBookletFilter>,
       &DumpFilter},
      {"GReverseFilter",
       GReverseFilter::kClassId,
       GReverseFilter::kClassId,
       {},
       &Make<GReverseFilter>,
       &ReadFilter<GReverseFilter>,
       &DumpFilter},
      {"GManualDuplexFilter",
       GManualDuplexFilter::kClassId,
       GManualDuplexFilter::kClassId,
       {"tray"},
       &Make<GManualDuplexFilter>,
       &ReadManualDuplexFilter,
       &DumpManualDuplexFilter},
      {"GPrinter",
       GPrinter::kClassId,
       AttributeId::kPrinter,
       {"name", "printerMode", "configuration", "defaultState", "children"},
       &Make<GPrinter>,
       &ReadPrinter,
       &DumpPrinter},
      {"GNupFilter",
       GNupFilter::kClassId,
       0,
       {"name"},
       &Make<GNupFilter>,
       &ReadNamedFilter<GNupFilter>,
       &DumpNamedFilter},
      {"GFitToSizeFilter",
       GFitToSizeFilter::kClassId,
       0,
       {"name"},
       &Make<GFitToSizeFilter>,
       &ReadNamedFilter<GFitToSizeFilter>,
       &DumpNamedFilter},
      {"GScalePageFilter",
       GScalePageFilter::kClassId,
       0,
       {"name"},
       &Make<GScalePageFilter>,
       &ReadNamedFilter<GScalePageFilter>,
       &DumpNamedFilter},
      {"GEmulateMarginsFilter",
       GEmulateMarginsFilter::kClassId,
       0,
       {"name"},
       &Make<GEmulateMarginsFilter>,
       &ReadNamedFilter<GEmulateMarginsFilter>,
       &DumpNamedFilter},
      {"GWatermarkFilter",
       GWatermarkFilter::kClassId,
       0,
       {"name"},
       &Make<GWatermarkFilter>,
       &ReadNamedFilter<GWatermarkFilter>,
       &DumpNamedFilter},
      {"GChromaWiseFilter",
       GChromaWiseFilter::kClassId,
       0,
       {"name"},
       &Make<GChromaWiseFilter>,
       &ReadChromaWiseFilter,
       &DumpNamedFilter},
  };
  return table;
}

// Compares the whole name with case. Returns null for an unknown one and leaves the error to the
// caller, who knows the location.
const ClassEntry* FindClass(const std::string& name) {
  for (const ClassEntry& entry : ClassTable()) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Looks for the exact class ID. An object of a derived class without its own row is not found and
// is not treated as its base, which would lose fields.
const ClassEntry* FindClass(RWClassID classId) {
  for (const ClassEntry& entry : ClassTable()) {
    if (classId == entry.classId) return &entry;
  }
  return nullptr;
}

// Used in messages, so it must not fail for an unknown class: it falls back to "#" and the class
// ID. It is declared early because the readers above the table need it.
std::string ClassNameOf(const GObjectBase& object) {
  const ClassEntry* entry = FindClass(object.isA());
  return entry != nullptr ? entry->name : "#" + std::to_string(object.isA());
}

}  // namespace

// Reads one object and, through the class's read function, whatever is nested in it. `json` must
// not be null: it is overwritten with the normalised object.
std::unique_ptr<GObjectBase> GModelReader::ReadObject(const GSourceValue& value,
                                                      const GModelSlot& slot, GJson* json) {
  const GSourceValue object = source_.Resolve(value);
  if (!object.value->is_object()) ThrowModelError(object.location, "expected an object");
  std::string className;
  // A class written in the source wins over the one implied by the slot; with neither there is
  // nothing to go by, and the read fails.
  if (object.value->contains("class")) {
    const GJson& name = object.value->at("class");
    if (!name.is_string()) ThrowModelError(object.location.Key("class"), "expected a class name");
    className = name.get<std::string>();
  } else if (slot.impliedClass != nullptr) {
    className = slot.impliedClass;
  } else {
    ThrowModelError(object.location, "missing required field \"class\"");
  }
  const ClassEntry* entry = FindClass(className);
  if (entry == nullptr) ThrowModelError(object.location, "unknown class \"" + className + "\"");
  // Kinship is a question to an object here, so a default instance answers it. Asking before the
  // fields are read means a misplaced class is reported as such and not as a series of odd fields.
  const std::unique_ptr<GObjectBase> prototype(entry->make());
  // Derived classes are accepted, so a slot for peripherals also takes a printer or a filter.
  if (prototype->IsKindOf(slot.kind) == 0) {
    ThrowModelError(object.location, "class \"" + className + "\" is not allowed here (expected " +
                                         slot.kindName + ")");
  }

  // A copy, because the table's list must not gain the two common fields.
  std::vector<std::string> allowed = entry->fields;
  allowed.emplace_back("class");
  allowed.emplace_back("id");
  *json = GJson::object();
  GModelFields fields(source_, object, std::move(allowed), "class " + className, json);
  (*json)["class"] = className;
  // The ID comes from the source, else from the slot, else from the class. A device tree root
  // without an ID gets the slot's 353 although the class default is 0.
  const auto id = static_cast<int32_t>(
      fields.Integer("id", kInt32Range, slot.defaultId.value_or(entry->defaultId)));
  // The reader passes itself on, which is how the read functions reach ReadObject again for nested
  // values.
  return entry->read(*this, fields, id);
}

// Unlike reading, this needs no slot: whatever has a row in the table can be dumped in whatever
// place it is found.
GJson GModelDumper::DumpObject(const GObjectBase& object, const GModelLocation& location) {
  const ClassEntry* entry = FindClass(object.isA());
  // A stored object without a row cannot be expressed in the source format, so the dump stops here
  // and leaves nothing out silently.
  if (entry == nullptr) {
    ThrowModelError(location, "an object of class ID " + std::to_string(object.isA()) +
                                  ", which the model builder does not know");
  }
  // Class and ID are written here for each class, so the dump functions add just their own fields.
  GJson out;
  out["class"] = entry->name;
  out["id"] = object.GetId();
  entry->dump(*this, object, location, out);
  return out;
}

// The names come in table order and not alphabetically.
std::vector<std::string> GetModelClassNames() {
  std::vector<std::string> names;
  for (const ClassEntry& entry : ClassTable()) names.emplace_back(entry.name);
  return names;
}

// Serves the model's three top-level lists and the GResourceMappingList class. The normalised list
// goes under `key` in the output of `fields`.
std::unique_ptr<GResourceMappingList> ReadMappingArray(GModelReader& reader, GModelFields& fields,
                                                       const char* key, int32_t id, bool required) {
  // A required list may be empty but has to be present.
  if (required && !fields.Has(key)) fields.Missing(key);
  auto list = std::make_unique<GResourceMappingList>(id);
  ReadChildren(reader, fields, key, kMappingSlot,
               [&list](ObjectPtr object, const GModelLocation& where) {
                 // A plain pointer for the checks; `object` remains the owner until the list has
                 // accepted the mapping.
                 auto* mapping = static_cast<GResourceMapping*>(object.get());
                 // Two mappings with one device value would make the search by device value
                 // ambiguous, so the second is refused before it is added.
                 if (list->FindByDeviceId(mapping->GetDeviceId()) != nullptr) {
                   ThrowModelError(where, "device value " + std::to_string(mapping->GetDeviceId()) +
                                              " is already mapped");
                 }
                 // AddMapping returns 0 when it refuses. The mapping is then still owned here and
                 // is freed by the throw.
                 if (list->AddMapping(mapping) == 0) {
                   ThrowModelError(where, "string ID " + std::to_string(mapping->GetStringId()) +
                                              " is already used by another mapping");
                 }
                 // Ownership is given up only now, after success, the reverse of AddUnlessRefused,
                 // where the container gets the object first.
                 object.release();
               });
  return list;
}

GJson DumpMappingArray(GModelDumper& dumper, const GResourceMappingList& list,
                       const GModelLocation& location) {
  // The caller passes the location of the list itself, so the index of a mapping is appended
  // directly to it.
  return DumpChildren(dumper, list.Children(), location);
}
