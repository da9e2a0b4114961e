/*
 * Builds filled objects for persistence tests and pairs a factory for them with a name and a class
 * ID. The built-in table is joined with samples that other code hands in through
 * PersistableSampleRegistration objects, which append to one shared registry. PersistableSamples
 * merges both on its first call and keeps the result, so a registration must be complete before
 * then to be seen. Building the table makes no sample object: that happens when a factory is
 * called, and each call makes a new object graph. The small Make functions hold the graphs too
 * long to write inside the table or worth a name.
 */
#include "tests/support/PersistableSamples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GBin.h"
#include "device/GCapabilities.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GDisplayString.h"
#include "device/GEnumAttribute.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GPeripheralComposite.h"
#include "device/GPeripheralProxy.h"
#include "device/GPrinter.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GTransformAttribute.h"
#include "device/GTray.h"
#include "device/GValueAttribute.h"
#include "filters/GManualDuplexFilter.h"
#include "filters/GReverseFilter.h"
#include "fonts/GGlyphCache.h"
#include "fonts/GGlyphCacheNode.h"
#include "fonts/GTTFontFile.h"
#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTTTableCache.h"
#include "fonts/GTextEscapements.h"
#include "foundation/GAngle.h"
#include "foundation/GBinaryData.h"
#include "foundation/GByteBuffer.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GDynamicLibrary.h"
#include "foundation/GLocaleInfo.h"
#include "foundation/GPMDVersionInfo.h"
#include "foundation/GPMLDescriptor.h"
#include "foundation/GPaletteTable.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/MPersistentComposite.h"
#include "foundation/MPersistentCompositeOnDisk.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GDownloadFace.h"
#include "graphics/GDownloadHeaderCommand.h"
#include "graphics/GGraphicBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"

namespace {

// A store name in a directory that does not exist: the sample's file cannot
// open, so restoring damaged copies of it creates no files (a damaged length
// can still shorten the name to the one-letter directory itself).
RWWString SampleStoreName() {
  // Built on the first call and reused, so the same name comes back for the whole run. The missing
  // directory is named "~", and nothing here creates it.
  static const std::string path =
      (std::filesystem::path(::testing::TempDir()) / "~" / "s.zst").string();
  // Widens the path one char at a time instead of converting it from UTF-8, so the wide name
  // matches the narrow one as long as the temporary directory's path is plain ASCII.
  return RWWString(std::u16string(path.begin(), path.end()));
}

// Makes a graph rather than a tree: the unsigned number is a child of both composites. It holds
// four distinct objects, so a copy in which the number was restored once per parent would hold
// five and would have lost the sharing, even though all values still matched.
GObjectBase* MakeComposite() {
  auto* root = new MPersistentComposite(10);
  auto* inner = new MPersistentComposite(11);
  // Larger than a signed 32-bit integer can hold: read back as signed, 3735928559 would turn into
  // -559038737. The -5 beside it covers the negative case for the signed class.
  auto* shared = new GPersistableULong(0xDEADBEEF);
  inner->AddChild(shared);
  inner->AddChild(new GPersistableLong(-5));
  root->AddChild(inner);
  root->AddChild(shared);
  return root;
}

// The two associations differ in more than their numbers: the first has a key and a value, the
// second a key and a null value. A restored list therefore has to keep an entry whose value is
// absent, and not drop it or invent an object for it.
GObjectBase* MakeAssociationList() {
  auto* list = new MAssociationList(12);
  list->Insert(new MPersistentAssociation(new GPersistableULong(1), new GPersistableLong(-1), 3));
  list->Insert(new MPersistentAssociation(new GPersistableULong(2), nullptr, 4));
  return list;
}

// Settings model: a state holding a nested state and a choice list, with one
// value shared between the two states.
GObjectBase* MakeState() {
  // The value with ID 253 goes into the nested page first and into the outer state afterwards, so
  // both hold the same pointer. Change one of the two SetAttribute calls to a new, equal object
  // and the sample no longer covers sharing between states.
  auto* state = new GState(243);
  auto* shared = new GValueAttribute(2, 253);
  auto* page = new GState(256);
  page->SetAttribute(shared);
  page->SetAttribute(new GStringAttribute("Letter", 260));
  state->SetAttribute(page);
  state->SetAttribute(shared);
  auto* choices = new GEnumAttribute(258);
  choices->AddChild(new GValueAttribute(1, 258));
  choices->AddChild(new GValueAttribute(4, 258));
  // Called once both choices are in, so that there is a next one to select.
  choices->SelectNext();
  state->SetAttribute(choices);
  // Comes last, after the attributes are set and the choice is made, since an edit made after it
  // could mark the state as changed again.
  state->ClearChanged();
  return state;
}

// Builds a choice list on its own, with three values under the list's own ID, 323. Unlike
// MakeState it does not call ClearChanged, so the sample keeps whatever changed mark the additions
// and the selection leave behind.
GObjectBase* MakeEnum() {
  auto* choices = new GEnumAttribute(323);
  for (int16_t dpi : {300, 600, 1200}) choices->AddChild(new GValueAttribute(dpi, 323));
  choices->SelectNext();
  return choices;
}

// Puts three different classes under one configuration, the last of them another, empty
// configuration. Restoring it therefore needs the class of each child as well as its data, and has
// to cope with a nested configuration without children.
GObjectBase* MakeConfiguration() {
  auto* configuration = new GConfiguration(198);
  // The count passed along with this array, 3, has to follow its length by hand: a pointer carries
  // no size. The GCapabilities sample in the table uses the same pattern.
  const uint32_t bits[] = {0, 9, 12};
  configuration->AddChild(new GCapabilities(7, 4, bits, 3));
  configuration->AddChild(new GValueAttribute(1, 231));
  configuration->AddChild(new GConfiguration(5));
  return configuration;
}

}  // namespace

namespace {
// The vector sits inside the function so that it is built on first use. Registration objects are
// typically globals in other source files, and C++ does not fix the order in which globals of
// different files are constructed; a plain global vector here might not exist yet when the first
// of them appends to it.
std::vector<PersistableSample>& RegisteredSamples() {
  static std::vector<PersistableSample> samples;
  return samples;
}
}  // namespace

// Copies the given samples to the end of the registry, in their own order and with no check for
// duplicate names or class IDs. A registration that runs after the first call of
// PersistableSamples still lands in the registry but no longer reaches the list that tests get.
PersistableSampleRegistration::PersistableSampleRegistration(
    std::vector<PersistableSample> samples) {
  auto& registered = RegisteredSamples();
  registered.insert(registered.end(), samples.begin(), samples.end());
}

namespace {
// Returns a new vector on each call. An entry is a name, a class ID and a factory whose raw
// pointer comes from new, so whoever calls the factory has to see to its release. Some strings are
// built with an explicit length because they contain a zero character: std::string("A4\0x", 4)
// keeps all four characters, while the literal alone would end after "A4".
std::vector<PersistableSample> BuiltInSamples() {
  return {
      {"GAttributeComposite", ClassId::GAttributeComposite,
       [] {
         auto* composite = new GAttributeComposite(20);
         auto* inner = new GAttributeComposite(21);
         inner->AddChild(new GRangeAttribute(1, 99, 1, 5, 291));
         composite->AddChild(inner);
         // Needs more than 16 bits: cut to a signed 16-bit value, -70000 would come back as -4464.
         // A small number here would not tell the two widths apart.
         composite->AddChild(new GValue32Attribute(-70000, 22));
         return composite;
       }},
      {"GState", ClassId::GState, MakeState},
      {"GConfiguration", ClassId::GConfiguration, MakeConfiguration},
      {"GCapabilities", ClassId::GCapabilities,
       [] {
         const uint32_t bits[] = {1, 8, 11};
         return new GCapabilities(30, 12, bits, 3);
       }},
      {"GValueAttribute", ClassId::GValueAttribute, [] { return new GValueAttribute(-3, 265); }},
      {"GValue32Attribute", ClassId::GValue32Attribute,
       [] { return new GValue32Attribute(123456789, 31); }},
      {"GRangeAttribute", ClassId::GRangeAttribute,
       [] {
         auto* range = new GRangeAttribute(-10, 200, 5, 15, 291);
         range->ClearChanged();
         return range;
       }},
      {"GStringAttribute", ClassId::GStringAttribute,
       [] { return new GStringAttribute(RWCString(std::string("A4\0x", 4)), 32); }},
      {"GEnumAttribute", ClassId::GEnumAttribute, MakeEnum},
      {"GMedia", ClassId::GMedia,
       [] {
         // The three points agree with each other: the first less the third on both sides gives
         // the second, 5100 - 2 * 100 = 4900 and 6600 - 2 * 100 = 6400. Keep this relation when
         // changing the numbers; the media in the pool sample follow it too.
         return new GMedia("Letter", GPoint16(5100, 6600), GPoint16(4900, 6400), GPoint16(100, 100),
                           90, 2, 600, 300, 259, 7, "Lettre", "Plain");
       }},
      {"GMediaPool", ClassId::GMediaPool,
       [] {
         // Both media are called "A4", with width and height swapped, so the name alone cannot
         // tell them apart. They also cover both forms of the last string, null in the first and
         // "Bond" in the second.
         auto* pool = new GMediaPool(189);
         pool->AddChild(new GMedia("A4", GPoint16(4960, 7016), GPoint16(4760, 6816),
                                   GPoint16(100, 100), 0, 9, 600, 600, 190, 1, nullptr, nullptr));
         pool->AddChild(new GMedia("A4", GPoint16(7016, 4960), GPoint16(6816, 4760),
                                   GPoint16(100, 100), 90, 9, 600, 600, 190, 1, nullptr, "Bond"));
         pool->SelectNext();
         return pool;
       }},
      {"GTray", ClassId::GTray,
       [] {
         return new GTray("Tray 2", 3, 4, -5, 500, 250, new GMedia, 84, 1203, "Tray 2", "zrui");
       }},
      {"GBin", ClassId::GBin,
       [] { return new GBin("Face down", 2, 1, 2, 250, 30, 1, 4, 86, 1204, "Face down", "zrui"); }},
      {"GPaperHandlingDevice", ClassId::GPaperHandlingDevice,
       [] {
         auto* device =
             new GPaperHandlingDevice("Stacker", 1, 1, 1, 2, 1, 91, 1205, "Stacker", "zruiext");
         auto* bins = new GAttributeComposite(92);
         bins->AddChild(new GBin("Bin 1", 1, 93));
         device->AddMember(1, bins);
         device->AddMember(17, bins);  // same bucket, same (shared) member
         device->AddMember(2, new GBin("Top", 0, 94));
         // Keys 1 and 17 lead to the same object, so the selected member alone cannot show which
         // key was chosen. The call follows the AddMember calls because key 17 has to be present
         // before it can be selected.
         device->SelectMember(17);
         return device;
       }},
      {"GFormToTrayDatabase", ClassId::GFormToTrayDatabase,
       [] {
         auto* database = new GFormToTrayDatabase;
         database->SetId(510);
         database->SetAssociation(7, 9, 11914);
         database->ResetTray(1);
         return database;
       }},
      {"GFormToTrayAssociation", ClassId::GFormToTrayAssociation,
       [] { return new GFormToTrayAssociation(3, 9, -2); }},
      {"GDisplayString", ClassId::GDisplayString,
       [] { return new GDisplayString(1201, "Tray 2", "zruiext"); }},
      {"GDisplayStringAttribute", ClassId::GDisplayStringAttribute,
       [] { return new GDisplayStringAttribute(33, 1202, "Manual feed", "zrui"); }},
      {"GResourceMapping", ClassId::GResourceMapping,
       [] { return new GResourceMapping(1201, 9, -3, 40); }},
      {"GResourceMappingList", ClassId::GResourceMappingList,
       [] {
         auto* list = new GResourceMappingList(191);
         list->AddMapping(new GResourceMapping(1201, 1, 26));
         list->AddMapping(new GResourceMapping(1202, 1, 27));
         return list;
       }},
      {"GSelectionString", ClassId::GSelectionString,
       [] { return new GSelectionString(RWCString(std::string("LONG\0E", 6)), 2, 41); }},
      {"GCustomMediaSize", ClassId::GCustomMediaSize,
       [] {
         // Both lengths are in micrometres and too large for 16 bits, whose limit is 65535. At
         // 25400 micrometres to the inch they are 215900 / 25400 = 8.5 inches and 1219200 / 25400
         // = 48 inches.
         auto* size = new GCustomMediaSize(2, "Banner", GCustomMediaSize::kUnitMicrometre, 215900,
                                           1219200, 42);
         size->ClearChanged();
         return size;
       }},
      {"GTransformAttribute", ClassId::GTransformAttribute,
       [] { return new GTransformAttribute(-90, GPoint16(-120, 300), GScalePair(0.5f, 2.25f)); }},
      {"GChromaWiseAttribute", ClassId::GChromaWiseAttribute,
       [] { return new GChromaWiseAttribute(227, 200, 1, 255, 0, 128, 62); }},
      {"MPersistentComposite", ClassId::MPersistentComposite, MakeComposite},
      {"GLocaleInfo", ClassId::GLocaleInfo,
       [] {
         auto* locale = new GLocaleInfo(15);
         locale->SetCountryCode(49);
         locale->SetCountryName("Deutschland");
         locale->SetDecimalSeparator(",");
         return locale;
       }},
      {"GDynamicLibrary", ClassId::GDynamicLibrary,
       [] { return new GDynamicLibrary(RWWString(u"zraddon\u00e9.so")); }},
      {"GPMLDescriptor", ClassId::GPMLDescriptor,
       [] { return new GPMLDescriptor(u"Tray1Size", 3, RWCString(std::string("\0\x01z", 3))); }},
      {"GPMDVersionInfo", ClassId::GPMDVersionInfo,
       [] {
         // The first two numbers have bits set in both 16-bit halves, so a field stored too narrow
         // shows up: 0x10002 would shrink to 2 and 0x30004 to 4.
         auto* record = new GPMDVersionInfo(0x10002, 0x30004, 5, 16);
         record->SetFirstValue(6);
         record->SetSecondValue(7);
         record->AddString("alpha");
         record->AddString("");
         return record;
       }},
      {"GRGBColor", ClassId::GRGBColor, [] { return new GRGBColor(1, 2, 3, 4); }},
      {"GXYZColor", ClassId::GXYZColor, [] { return new GXYZColor(5, 6, 7, 8); }},
      {"GGrayColor", ClassId::GGrayColor, [] { return new GGrayColor(9, 10); }},
      {"GPaletteTable", ClassId::GPaletteTable,
       [] {
         // Three color classes in one table, so an entry has to be stored with its class and not
         // just its components. The colors are locals that end with this factory, so the table
         // must not depend on their addresses afterwards.
         GRGBColor red(255, 0, 0, 255);
         GGrayColor gray(128, 255);
         GXYZColor xyz(1, 2, 3, 255);
         auto* table = new GPaletteTable({&red, &gray, &xyz});
         table->SetId(13);
         return table;
       }},
      {"GDitherMatrix", ClassId::GDitherMatrix,
       [] {
         // No length is passed with this array, so its size has to match the two dimensions given
         // next: 3 * 2 = 6 thresholds. Enlarging the matrix without adding values here would let
         // it read past the end.
         const uint8_t thresholds[6] = {10, 20, 30, 40, 50, 60};
         auto* matrix = new GDitherMatrix(3, 2, thresholds, 600, 14);
         matrix->SetState(1);
         return matrix;
       }},
      {"MPersistentAssociation", ClassId::MPersistentAssociation,
       [] {
         // The value is a composite rather than a number, which makes the association the root of
         // a small graph of its own.
         return new MPersistentAssociation(new GPersistableLong(7), new MPersistentComposite(8), 9);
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
         // Above the signed 32-bit limit of 2147483647: read back as signed it would become
         // -294967296.
         auto* n = new GPersistableULong(4000000000u);
         n->SetId(78);
         return n;
       }},
      {"MPersistentCompositeOnDisk", ClassId::MPersistentCompositeOnDisk,
       [] {
         return new MPersistentCompositeOnDisk(SampleStoreName(),
                                               MPersistentCompositeOnDisk::kModeTemporary, 23);
       }},
      {"MPersistentCompositeOnDiskImp", ClassId::MPersistentCompositeOnDiskImp,
       [] {
         auto* imp = new MPersistentCompositeOnDiskImp;
         imp->SetId(24);
         return imp;
       }},
      // Until the attribute families exist: values under a kind's ID and ID 0.
      {"GGraphicBundle", ClassId::GGraphicBundle,
       [] {
         auto* bundle = new GGraphicBundle;
         bundle->SetAttribute(new GValueAttribute(2, GGraphicBundle::kPenId));
         bundle->SetAttribute(new GStringAttribute("halftone", 0));
         bundle->ClearChanged();
         return bundle;
       }},
      {"GPageStart", ClassId::GPageStart,
       [] {
         auto* page = new GState;
         page->SetAttribute(new GValueAttribute(90, AttributeId::kOrientation));
         return new GPageStart(page, 31);
       }},
      {"GPageEnd", ClassId::GPageEnd,
       [] {
         auto* end = new GPageEnd(32);
         // ReleaseAttached gives the state up to this factory, which therefore deletes it;
         // dropping the result would leak it. Deleting a null pointer does nothing, so the line
         // also holds when nothing is attached.
         delete end->ReleaseAttached();  // stored without a state
         return end;
       }},
      {"GPageComposite", ClassId::GPageComposite,
       [] {
         // The page's state is shared with a child: stored once, shared again.
         auto* page = new GPageComposite(33);
         // No state was passed to the page, so the one to share has to be fetched from the
         // finished page. Giving the child a new GState instead would remove the sharing this
         // sample is for.
         page->AddChild(new GNullCommand(page->GetAttachedObject(), 1));
         page->AddChild(new GJobAbort(2));
         return page;
       }},
      {"GNullCommand", ClassId::GNullCommand,
       [] {
         auto* state = new GState(7);
         state->SetAttribute(new GStringAttribute("spool", 407));
         return new GNullCommand(state, 34);
       }},
      {"GJobAbort", ClassId::GJobAbort, [] { return new GJobAbort(35); }},
      // Without a failed command: with one, a restored copy is never IsSame,
      // since failed commands compare by identity.
      {"GErrorCommand", ClassId::GErrorCommand, [] { return new GErrorCommand(601, nullptr, 36); }},
      {"GNoCommand", ClassId::GNoCommand, [] { return new GNoCommand(37); }},
      {"GPassThroughCommand", ClassId::GPassThroughCommand,
       [] {
         // Static, so the bytes outlive the factory call, whatever the command does with the
         // pointer before Retain. They have no terminating zero; the length comes from sizeof,
         // which equals the number of elements, 9, because each is one byte wide.
         static const uint8_t bytes[] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};
         auto* command = new GPassThroughCommand(bytes, sizeof bytes, 788, 38);
         command->Retain();  // owned, as every restored command with data is
         auto* bundle = new GGraphicBundle;
         bundle->SetAttribute(new GValueAttribute(1, 601));
         command->Attach(bundle);
         return command;
       }},
      // Without a driver: the driver server lists no device a restored copy
      // could find again.
      {"GDocumentStart", ClassId::GDocumentStart,
       [] {
         auto* job = new GState;
         job->SetAttribute(new GValueAttribute(2, AttributeId::kOrientation));
         return new GDocumentStart(u"Quarterly report", u"\\\\srv\\lj", nullptr, job, 39);
       }},
      {"GDocumentEnd", ClassId::GDocumentEnd,
       [] { return new GDocumentEnd(u"Quarterly report", u"FILE:", 40); }},
      {"GDocumentComposite", ClassId::GDocumentComposite,
       [] {
         // The document's state is shared with a child: stored once, shared again.
         auto* document = new GDocumentComposite(u"doc", u"LPT1:", nullptr, 41);
         document->AddChild(new GNullCommand(document->GetAttachedObject(), 1));
         document->AddChild(new GPageStart(2));
         return document;
       }},
      // Without a face: no font handle class is registered yet.
      {"GDownloadFace", ClassId::GDownloadFace,
       [] {
         auto* face = new GDownloadFace(nullptr, 77, 42);
         face->Attach(new GState(5));
         return face;
       }},
      {"GDownloadHeaderCommand", ClassId::GDownloadHeaderCommand,
       [] {
         auto* header = new GDownloadHeaderCommand(-5, 43);
         header->Attach(new GState(6));
         return header;
       }},
      {"GGraphicComposite", ClassId::GGraphicComposite,
       [] {
         // One bundle goes to the outer composite and to its first child, while the second child
         // is built without one. The sample so covers a shared bundle and a child given none in
         // the same tree.
         auto* bundle = new GGraphicBundle;
         bundle->SetAttribute(new GValueAttribute(3, GGraphicBundle::kPenId));
         auto* composite = new GGraphicComposite(bundle, 44);
         composite->AddChild(new GGraphicComposite(bundle, 1));
         composite->AddChild(new GGraphicComposite(2));
         return composite;
       }},
      // Without children: each child lists its composite as a listener, and
      // listeners compare by identity, so a restored child is never IsSame
      // (GPeripheralCompositeTest round-trips a tree).
      {"GPeripheralComposite", ClassId::GPeripheralComposite,
       [] {
         auto* composite = new GPeripheralComposite("Filters", nullptr, nullptr, 353, 64, 1, 0);
         auto* own = new GConfiguration(198);
         own->AddChild(new GValueAttribute(1, 231));
         // The configuration is filled before it is handed over, as is the state below, so the
         // composite receives both complete.
         composite->SetConfiguration(own);
         auto* state = new GState;
         state->SetAttribute(new GValueAttribute(2, 291));
         composite->SetState(state);  // shared with the own state: stored once
         return composite;
       }},
      // Its chains saved inside it: their listener links point back at it.
      {"GPrinter", ClassId::GPrinter,
       [] {
         auto* printer = new GPrinter("Office printer", nullptr, nullptr, AttributeId::kPrinter);
         printer->SetPrinterMode(1);
         printer->AddChild(new GPeripheralComposite("PJL", nullptr, nullptr,
                                                    AttributeId::kJobControlChain, 0, 6, 2));
         printer->AddChild(new GPeripheralComposite("Back end", nullptr, nullptr,
                                                    AttributeId::kPrinterLanguageChain, 0, 6, 2));
         return printer;
       }},
      // The spooling filters persist their peripheral part and what they are
      // configured with, never a job.
      {"GReverseFilter", GReverseFilter::kClassId, [] { return new GReverseFilter(1109); }},
      {"GManualDuplexFilter", GManualDuplexFilter::kClassId,
       [] { return new GManualDuplexFilter(4, 1110); }},
      {"GPeripheralProxy", ClassId::GPeripheralProxy,
       [] {
         auto* proxy =
             new GPeripheralProxy(RWWString(u"zraddon.so"), GPeripheralProxy::kKindPostScript, 2);
         proxy->SetName("PostScript add-on");
         return proxy;
       }},
      {"GBinaryData", ClassId::GBinaryData,
       [] {
         // Allocated with new[] and not freed here: the array is handed over along with the
         // pointer. The values include a zero, at which string handling would stop, and bytes from
         // 0x80 up, which turn negative when read as signed char.
         auto* bytes = new uint8_t[5]{0x00, 0x7F, 0x80, 0xFF, 0x41};
         return new GBinaryData(bytes, 5, 1, 79);
       }},
      {"GGlyphCacheNode", ClassId::GGlyphCacheNode,
       [] {
         return new GGlyphCacheNode(new GByteBuffer(new uint8_t[3]{0x00, 0x01, 0x7F}, 3, 1),
                                    new GByteBuffer(new uint8_t[2]{0xAA, 0x55}, 2, 1));
       }},
      {"GBitmapGlyphCacheNode", ClassId::GBitmapGlyphCacheNode,
       [] {
         return new GBitmapGlyphCacheNode(new GByteBuffer(new uint8_t[4]{0xF0, 0, 0, 0}, 4, 1),
                                          GGlyphMetrics{-1, 7, 32, 1});
       }},
      {"GGlyphCache", ClassId::GGlyphCache,
       [] {
         auto* cache = new GGlyphCache;
         // The cache mixes a plain node, whose second buffer is null, with a bitmap node, so
         // restoring it has to pick the right node class per entry. The second key, 0xFFFF, is the
         // largest 16-bit value and would become -1 if read as signed.
         cache->Insert(0x0041,
                       new GGlyphCacheNode(new GByteBuffer(new uint8_t[1]{0x41}, 1, 1), nullptr));
         cache->Insert(
             0xFFFF, new GBitmapGlyphCacheNode(new GByteBuffer(new uint8_t[4]{0x80, 0, 0, 0}, 4, 1),
                                               GGlyphMetrics{0, 1, 32, 1}));
         return cache;
       }},
      {"GTextEscapements", ClassId::GTextEscapements,
       [] {
         // The count 3 passed below has to match this array. The last advance is negative, which
         // an unsigned 16-bit field would turn into 65533.
         static const int16_t advances[] = {10, 12, -3};
         return new GTextEscapements(GAngle(30.0f), advances, 3);
       }},
      {"GTTFontFile", ClassId::GTTFontFile,
       [] {
         auto* handle = new GTTFontFile;
         handle->SetId(859);
         return handle;
       }},
      {"GTTTableCache", ClassId::GTTTableCache,
       [] {
         auto* cache = new GTTTableCache;
         cache->SetId(80);
         // One table with five bytes and one stored with none: the second must come back as a
         // table that is present but empty, which is not the same as one never stored.
         cache->Store(GTTFontFileImpBase::kHead, std::vector<uint8_t>{0, 1, 0, 0, 7});
         cache->Store(GTTFontFileImpBase::kMort, std::vector<uint8_t>{});
         return cache;
       }},
  };
}
}  // namespace

// Hands out a reference to one list that lives until the program ends, so callers may keep
// references to its entries. The list is not changed after it is built.
const std::vector<PersistableSample>& PersistableSamples() {
  static const std::vector<PersistableSample> samples = [] {
    // The built-in samples come first and in table order. Registered ones follow in the order
    // their constructors ran, which can differ between builds when they sit in several source
    // files, so nothing should rely on positions in the list.
    auto all = BuiltInSamples();
    const auto& registered = RegisteredSamples();
    all.insert(all.end(), registered.begin(), registered.end());
    return all;
  }();
  return samples;
}

// Names class IDs that have no built-in sample. The list is built on the first call and shared by
// later ones.
const std::vector<RWClassID>& NonCreatableClassIds() {
  // The record entries are collectables but not GObjectBase objects, which
  // the samples must be; GRecordTest round-trips them.
  static const std::vector<RWClassID> ids = {ClassId::GCountedPtr, ClassId::GRecord,
                                             ClassId::GRecordProxy, ClassId::GRecordComposite};
  return ids;
}
