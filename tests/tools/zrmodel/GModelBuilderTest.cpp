/*
 * Tests the path of a printer model from JSON source to model file and back. GModelSource holds
 * the text, BuildModel checks it and yields both an object tree and a normalised JSON form,
 * WriteModelFile and ReadModelFile store and load the tree, and DumpModel turns a loaded tree into
 * JSON again. The tests check that bad sources are refused with the place named, that includes are
 * spliced in, that a source using every class survives the round trip, and that damaged model
 * files are refused. Small helpers wrap a fragment in an otherwise complete model.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "tests/tools/zrmodel/ModelTestSupport.h"
#include "zrmodel/GModelBuilder.h"
#include "zrmodel/GModelClasses.h"

namespace {

// A model whose printer's configuration holds `items` (JSON array items).
std::string WithConfiguration(const std::string& items) {
  // The fragment is pasted in as text, so it may hold several items separated by commas, or an
  // include. Everything around it is complete, so an error comes from the fragment. Its first item
  // has the path in kPrinterConfiguration.
  return R"({"format": 1, "deviceTree": {"class": "GPeripheralComposite", "children": [
             {"class": "GPrinter", "configuration": [)" +
         items + R"(]}]}, "resourceMappings": [], "trayMappings": []})";
}

// A model whose device tree has these children.
std::string WithTreeChildren(const std::string& children) {
  // There is no printer here unless the fragment brings one, which lets cases test a missing or
  // misplaced printer.
  return R"({"format": 1, "deviceTree": {"class": "GPeripheralComposite", "children": [)" +
         children + R"(]}, "resourceMappings": [], "trayMappings": []})";
}

// Puts the fragment into resourceMappings and adds a bare printer, since a tree without one is
// itself an error.
std::string WithPaperMappings(const std::string& mappings) {
  return R"({"format": 1, "deviceTree": {"class": "GPeripheralComposite", "children": [
             {"class": "GPrinter"}]}, "resourceMappings": [)" +
         mappings + R"(], "trayMappings": []})";
}

// The message BuildModel throws for `text`, or "accepted".
std::string BuildError(const std::string& text) {
  // Loading and building are both inside the try, so a parse error is caught whichever of the two
  // reports it. Exceptions of another type pass through and fail the test.
  try {
    // The text is given directly; bad.json is just the name that error messages start with.
    GModelSource source("bad.json", text);
    BuildModel(source);
  } catch (const GModelError& error) {
    // Copied into the returned string before the exception object goes away.
    return error.what();
  }
  // No expected message occurs in this word, so a source that is wrongly accepted fails its case
  // and the output says why.
  return "accepted";
}

// Every object class the normalised form names, recursively.
void CollectClasses(const GJson& json, std::set<std::string>* classes) {
  // Plain containers without a class field are passed over but still searched below.
  if (json.is_object() && json.contains("class")) classes->insert(json["class"].get<std::string>());
  // True for arrays and objects alike. Iterating over an object gives its values, so nested
  // objects are reached under whatever field they stand; numbers and strings end the recursion.
  if (json.is_structured()) {
    for (const auto& item : json) CollectClasses(item, classes);
  }
}

// Path of the first item given to WithConfiguration, where the printer is the first child of the
// tree. It does not fit sources made by the other two helpers.
constexpr const char* kPrinterConfiguration = "/deviceTree/children/0/configuration/0";

TEST(ModelBuilder, RefusesBadSourcesNamingThePlace) {
  // The sources and messages are owned strings because many are joined from temporaries, which a
  // plain pointer would outlive.
  struct Case {
    const char* name;
    std::string source;
    // A part of the expected message. Some cases start in the middle of the path and leave out the
    // file name.
    std::string message;
  };
  // The common start of messages about the first configuration item; a case adds the rest of the
  // path and the text.
  const std::string at = std::string("bad.json: ") + kPrinterConfiguration;
  // Many bounds depend on neighbouring fields. A minimum of 5 makes the maximum's range 5..32767,
  // one choice makes the range of current 0..0, a capacity of 10 makes the level's -1..10, and bit
  // 5 needs a size of at least 6. In the imageable area case, origin 20 plus width 90 is 110, past
  // the paper's 100. The mappings without a stringId both get the default 268435455 and so
  // collide. Listing 600 twice in a media set yields the same medium twice.
  const Case cases[] = {
      {"unknown class", WithTreeChildren(R"({"class": "GFoo"})"),
       R"(bad.json: /deviceTree/children/0: unknown class "GFoo")"},
      {"unknown field",
       WithConfiguration(R"({"class": "GValueAttribute", "value": 1, "vaule": 2})"),
       at + R"(: unknown field "vaule" for class GValueAttribute)"},
      {"unknown top-level field", R"({"format": 1, "deviceTrees": {}})",
       R"(bad.json: unknown field "deviceTrees" for a printer model)"},
      {"missing class", WithConfiguration(R"({"id": 3})"),
       at + R"(: missing required field "class")"},
      {"missing required field", WithConfiguration(R"({"class": "GTray", "name": "T"})"),
       at + R"(: missing required field "trayId" for class GTray)"},
      {"missing format", R"({"deviceTree": {}})",
       R"(bad.json: missing required field "format" for a printer model)"},
      {"unknown format", R"({"format": 2})", "bad.json: /format: format 2 is not known"},
      {"16-bit value out of range",
       WithConfiguration(R"({"class": "GValueAttribute", "value": 40000})"),
       at + "/value: value 40000 out of range -32768..32767"},
      {"number past 64 bits",
       WithConfiguration(R"({"class": "GValueAttribute", "value": 18446744073709551615})"),
       at + "/value: value 18446744073709551615 out of range -32768..32767"},
      {"negative public code", WithPaperMappings(R"({"publicCode": -1, "deviceValue": 1})"),
       "bad.json: /resourceMappings/0/publicCode: value -1 out of range 0..65535"},
      {"range value outside its bounds",
       WithConfiguration(
           R"({"class": "GRangeAttribute", "minimum": 1, "maximum": 9, "value": 10})"),
       at + "/value: value 10 out of range 1..9"},
      {"range maximum below minimum",
       WithConfiguration(R"({"class": "GRangeAttribute", "minimum": 5, "maximum": 4})"),
       at + "/maximum: value 4 out of range 5..32767"},
      {"string where a number goes",
       WithConfiguration(R"({"class": "GValueAttribute", "value": "1"})"),
       at + "/value: expected an integer"},
      {"number where a string goes",
       WithConfiguration(R"({"class": "GStringAttribute", "value": 1})"),
       at + "/value: expected a string"},
      {"not a peripheral in the device tree",
       WithTreeChildren(R"({"class": "GMedia", "name": "A4", "size": [1, 1],
                            "imageableSize": [1, 1], "imageableOrigin": [0, 0], "paperId": 1})"),
       R"(bad.json: /deviceTree/children/0: class "GMedia" is not allowed here (expected a peripheral))"},
      {"not an attribute in a state",
       WithTreeChildren(R"({"class": "GPrinter", "defaultState": [{"class": "GCapabilities"}]})"),
       R"(/defaultState/0: class "GCapabilities" is not allowed here (expected an attribute))"},
      {"no printer object", WithTreeChildren(""),
       "bad.json: /deviceTree/children: the device tree has no printer object"},
      {"printer ahead of a filter",
       WithTreeChildren(R"({"class": "GPrinter"}, {"class": "GPeripheralComposite"})"),
       "bad.json: /deviceTree/children/0: the printer object must be the last child"},
      {"printer with another id", WithTreeChildren(R"({"class": "GPrinter", "id": 77})"),
       "bad.json: /deviceTree/children/0: the printer object has id 76, not 77"},
      {"device tree with another id",
       R"({"format": 1, "deviceTree": {"class": "GPeripheralComposite", "id": 1}})",
       "bad.json: /deviceTree/id: the device tree has id 353, not 1"},
      {"device tree that is a printer", R"({"format": 1, "deviceTree": {"class": "GPrinter"}})",
       "bad.json: /deviceTree: the device tree's root is a GPeripheralComposite"},
      {"paper mapped twice",
       WithPaperMappings(R"({"publicCode": 9, "deviceValue": 23, "stringId": 1},
                            {"publicCode": 10, "deviceValue": 23, "stringId": 2})"),
       "bad.json: /resourceMappings/1: device value 23 is already mapped"},
      {"string ID used twice",
       WithPaperMappings(
           R"({"publicCode": 9, "deviceValue": 23}, {"publicCode": 1, "deviceValue": 1})"),
       "bad.json: /resourceMappings/1: string ID 268435455 is already used"},
      {"state slot twice", WithTreeChildren(R"({"class": "GPrinter", "defaultState": [
           {"class": "GValueAttribute", "id": 265, "value": 0},
           {"class": "GValueAttribute", "id": 265, "value": 90}]})"),
       "/defaultState/1: class GValueAttribute with id 265 repeats an attribute of the state"},
      {"configuration child twice",
       WithConfiguration(R"({"class": "GValueAttribute", "id": 5, "value": 1},
                            {"class": "GValueAttribute", "id": 5, "value": 1})"),
       "/configuration/1: class GValueAttribute with id 5 repeats an earlier child"},
      {"choices of two classes", WithConfiguration(R"({"class": "GEnumAttribute", "children": [
           {"class": "GValueAttribute", "value": 1}, {"class": "GStringAttribute", "value": "x"}]})"),
       at + "/children/1: a choice of class GStringAttribute in a list of class GValueAttribute"},
      {"medium twice in a pool", WithConfiguration(R"({"class": "GMediaPool", "media": [
           {"$mediaSet": {"resolutions": [600, 600], "papers": [
             {"name": "A4", "paperId": 23, "width": "210mm", "height": "297mm"}]}}]})"),
       "/media/0/$mediaSet/papers/0: class GMedia with id 190 is the same as an earlier choice"},
      {"current choice past the end",
       WithConfiguration(R"({"class": "GEnumAttribute", "current": 1, "children": [
           {"class": "GValueAttribute", "value": 1}]})"),
       at + "/current: value 1 out of range 0..0"},
      {"imageable area past the paper",
       WithConfiguration(R"({"class": "GMedia", "name": "A4", "size": [100, 100],
           "imageableSize": [90, 90], "imageableOrigin": [20, 0], "paperId": 1})"),
       at + "/imageableSize: the imageable area reaches past the paper"},
      {"level above capacity",
       WithConfiguration(R"({"class": "GTray", "name": "T", "trayId": 1, "capacity": 10,
                             "level": 11})"),
       at + "/level: value 11 out of range -1..10"},
      {"selected member missing",
       WithConfiguration(R"({"class": "GPaperHandlingDevice", "name": "D", "selected": 3,
           "members": [{"key": 1, "member": {"class": "GAttributeComposite"}}]})"),
       at + "/selected: selected member 3 is not among the members"},
      {"built-in device not installed",
       WithConfiguration(R"({"class": "GPaperHandlingDevice", "name": "D", "optional": 0,
                             "installed": 0})"),
       at + "/installed: a device that is not optional is always installed"},
      {"member key twice",
       WithConfiguration(R"({"class": "GPaperHandlingDevice", "name": "D", "members": [
           {"key": 1, "member": {"class": "GAttributeComposite"}},
           {"key": 1, "member": {"class": "GAttributeComposite"}}]})"),
       at + "/members/1/key: member key 1 is used twice"},
      {"tray assigned twice", WithConfiguration(R"({"class": "GFormToTrayDatabase", "assignments": [
           {"tray": 1, "form": 23}, {"tray": 1, "form": 1}]})"),
       at + "/assignments/1/tray: tray 1 is assigned twice"},
      {"capability bit past the size",
       WithConfiguration(R"({"class": "GCapabilities", "size": 4, "bits": [5]})"),
       at + "/size: value 4 out of range 6..4096"},
      {"capability bit twice", WithConfiguration(R"({"class": "GCapabilities", "bits": [1, 1]})"),
       at + "/bits/1: bit 1 is listed twice"},
      {"association key twice", WithConfiguration(R"({"class": "MAssociationList", "entries": [
           {"key": {"class": "GValueAttribute", "value": 1}, "value": {"class": "GValueAttribute", "value": 2}},
           {"key": {"class": "GValueAttribute", "value": 1}, "value": {"class": "GValueAttribute", "value": 3}}]})"),
       at + "/entries/1: the key repeats an earlier association's key"},
      {"not JSON", "{\"format\": 1,\n  oops}", "bad.json: parse error at line 2, column 3"},
      {"include climbing out", WithConfiguration(R"({"$include": "../secret.json"})"),
       at + "/$include: an included path may not contain \"..\""},
      {"include from an absolute path", WithConfiguration(R"({"$include": "/etc/passwd"})"),
       at + "/$include: an included path must be relative"},
      {"include of a missing file", WithConfiguration(R"({"$include": "no-such-file.json"})"),
       at + "/$include: cannot read included file \"no-such-file.json\""},
      {"field beside an include", WithConfiguration(R"({"$include": "x.json", "id": 3})"),
       at + "/id: unknown field \"id\" beside \"$include\""},
      {"PCL 5e page size that does not expand cleanly",
       WithConfiguration(R"({"class": "MPersistentComposite", "id": 2001, "children": [
           {"class": "GPcl5e", "configuration": [{"class": "MAssociationList", "id": 192,
             "entries": [{"key": {"class": "GValueAttribute", "value": 1},
                          "value": {"class": "GSelectionString", "text": "#1B&l%fA2", "value": 1}}]}]}]})"),
       at + "/children/0/configuration: page-size command '#1B&l%fA2' (192): value without a "
            "format at offset 5"},
      {"PCL 5e resident font whose selection does not expand cleanly",
       WithConfiguration(R"({"class": "MPersistentComposite", "id": 2001, "children": [
           {"class": "GPcl5e", "configuration": [{"class": "GDeviceFontListComposite", "lists": [
             {"fonts": [{"faceNames": "F", "deviceName": "#1B(s#HEIGHTv#HEIGHT"}]}]}]}]})"),
       at + "/children/0/configuration: resident font selection '#1B(s#HEIGHTv#HEIGHT' (414): "
            "'#' without two hexadecimal digits at offset 12"},
  };
  // The cases are independent: each builds its own source, and a failed one does not stop the
  // others.
  for (const Case& c : cases) {
    const std::string message = BuildError(c.source);
    // Prints the expected and the actual text together, since a failed search alone would not show
    // how they differ.
    EXPECT_NE(message.find(c.message), std::string::npos)
        << c.name << "\n  expected: " << c.message << "\n  got: " << message;
  }
}

// Runs three stages in one directory: a nested include that works, the same files with a misspelt
// field in the innermost one, and a file that includes itself.
TEST(ModelBuilder, IncludesSpliceArraysAndErrorsNameTheIncludedFile) {
  ScopedTemporaryDirectory directory;
  const std::filesystem::path base = directory.Path();
  // The nested include names more-values.json without the parts directory, so an included path is
  // resolved against the file that contains it and not against the model.
  WriteTextFile(base / "parts" / "values.json",
                R"([{"class": "GValueAttribute", "id": 1, "value": 1},
                    {"$include": "more-values.json"}])");
  WriteTextFile(base / "parts" / "more-values.json",
                R"([{"class": "GValueAttribute", "id": 2, "value": 2}])");
  WriteTextFile(base / "parts" / "trays.json", R"([{"publicCode": 7, "deviceValue": 7}])");
  // The include stands next to an ordinary item, so the included array must be spliced into the
  // list in place and not nested as an array.
  WriteTextFile(base / "model.json", WithConfiguration(R"({"$include": "parts/values.json"},
                                     {"class": "GValueAttribute", "id": 3, "value": 3})"));

  // This constructor gets a path and reads the file, unlike the one that is given the text.
  GModelSource source((base / "model.json").string());
  const GJson normalised = BuildModel(source).normalised;
  std::string ids;
  for (const GJson& item : normalised["deviceTree"]["children"][0]["configuration"]) {
    // Joins the ids in order, so one comparison covers count, order and flatness. Id 1 comes from
    // values.json, 2 from the file it includes and 3 from the model itself. Joining without a
    // separator is clear only while the ids have one digit.
    ids += std::to_string(item["id"].get<int>());
  }
  EXPECT_EQ(ids, "123");

  // Overwrites the innermost file with a misspelt field; the model and values.json stay as they
  // are.
  WriteTextFile(base / "parts" / "more-values.json",
                R"([{"class": "GValueAttribute", "id": 2, "valeu": 2}])");
  // A new source object, so that the changed file is loaded afresh.
  GModelSource broken((base / "model.json").string());
  try {
    BuildModel(broken);
    // Reached only when BuildModel does not throw; without it a source that is accepted would pass
    // unnoticed.
    ADD_FAILURE() << "accepted";
  } catch (const GModelError& error) {
    // Compares the whole message. The path is that of the included file and /0 counts within that
    // file, although the item would be the second one in the spliced list.
    EXPECT_EQ(std::string(error.what()),
              (base / "parts" / "more-values.json").string() +
                  ": /0: unknown field \"valeu\" for class GValueAttribute");
  }

  // The model includes loop-part.json, which includes itself. The build has to end with an error
  // instead of recursing without end.
  WriteTextFile(base / "loop.json", WithConfiguration(R"({"$include": "loop-part.json"})"));
  WriteTextFile(base / "loop-part.json", R"([{"$include": "loop-part.json"}])");
  GModelSource loop((base / "loop.json").string());
  // Checks the type of the error and leaves its wording open.
  EXPECT_THROW(BuildModel(loop), GModelError);
}

// One source that uses every class the builder knows, each with values
// other than its defaults where it has them. Built, written, read back and
// dumped, it must come out as its normalised form: every field of every
// class survives the model file.
constexpr const char* kEveryClass = R"({
  "format": 1,
  "deviceTree": {
    "class": "GPeripheralComposite", "name": "Tree",
    "addOnListId": 65, "addOnKind": 1, "addOnMode": 0,
    "configuration": [
      {"class": "GConfiguration", "id": 7, "children": [
        {"class": "GValue32Attribute", "id": 8, "value": 100000},
        {"class": "GDisplayString", "id": 9, "resourceId": 12, "text": "Hello", "module": "m.dll"}]},
      {"class": "MAssociationList", "id": 192, "entries": [
        {"key": {"class": "GValueAttribute", "value": 23},
         "value": {"class": "GSelectionString", "text": "A4", "value": 26}}]},
      {"class": "GResourceMappingList", "id": 85,
       "mappings": [{"publicCode": 1, "deviceValue": 2, "stringId": 3}]}
    ],
    "defaultState": [
      {"class": "GState", "id": 246, "children": [
        {"class": "GValueAttribute", "id": 265, "value": 90}]},
      {"class": "GDisplayStringAttribute", "id": 10, "resourceId": 5, "text": "x", "module": "y"},
      {"class": "GChromaWiseAttribute", "id": 295, "text": [1, 2], "graphics": [3, 0],
       "images": [255, 4]},
      {"class": "GEnumAttribute", "id": 11, "current": 1, "children": [
        {"class": "GStringAttribute", "value": "a"}, {"class": "GStringAttribute", "value": "b"}]}
    ],
    "children": [
      {"class": "GChromaWiseFilter", "name": "C"},
      {"class": "GFitToSizeFilter", "name": "F"},
      {"class": "GScalePageFilter", "name": "S"},
      {"class": "GNupFilter", "name": "N"},
      {"class": "GBookletFilter"},
      {"class": "GEmulateMarginsFilter", "name": "E"},
      {"class": "GWatermarkFilter", "name": "W"},
      {"class": "GReverseFilter"},
      {"class": "GManualDuplexFilter", "id": 1111, "tray": 5},
      {
      "class": "GPrinter", "name": "P", "printerMode": 1,
      "configuration": [
        {"class": "GMediaPool", "id": 189, "current": 1, "media": [
          {"name": "A4", "size": [4961, 7016], "imageableSize": [4763, 6818],
           "imageableOrigin": [99, 99], "paperId": 23},
          {"$mediaSet": {"resolutions": [300], "orientations": [270], "papers": [
            {"name": "L", "paperId": 1, "width": "8.5in", "height": "11in",
             "secondaryName": "Letter"}]}}]},
        {"class": "GAttributeComposite", "id": 90, "children": [
          {"class": "GPaperHandlingDevice", "name": "Feeder", "parent": 1, "optional": 1,
           "installed": 1, "detectionMethod": 2, "replySelectionMode": 1,
           "displayName": {"resourceId": 4, "text": "Feeder", "module": "r.dll"},
           "members": [
             {"key": 2, "member": {"class": "GAttributeComposite"}},
             {"key": 17, "member": {"class": "GAttributeComposite", "children": [
               {"class": "GTray", "name": "T", "trayId": 5, "firstValue": 1, "secondValue": 2,
                "capacity": 500, "level": 250, "displayName": {"text": "Tray"},
                "media": {"name": "A5", "size": [3496, 4961], "imageableSize": [3298, 4763],
                          "imageableOrigin": [99, 99], "paperId": 24, "mediaId": 11,
                          "mediaTypeName": "Plain"}}]}},
             {"key": 1, "member": {"class": "GAttributeComposite", "children": [
               {"class": "GBin", "name": "B", "binId": 3, "firstValue": 1, "secondValue": 2,
                "capacity": 100, "level": 0, "testValue": 1, "fourthValue": 4}]}}]}]},
        {"class": "GRangeAttribute", "id": 202, "minimum": 100, "maximum": 900, "step": 100,
         "value": 300},
        {"class": "MPersistentComposite", "id": 112, "children": [
          {"class": "GCapabilities", "id": 565, "size": 12, "bits": [9, 0]}]},
        {"class": "GFormToTrayDatabase", "id": 510, "assignments": [
          {"tray": 13, "form": 23, "mediaType": 11102}, {"tray": 1, "mediaType": 11105}]},
        {"class": "MPersistentComposite", "id": 2001, "children": [
          {"class": "GPostScript", "name": "PS", "addOnKind": 2,
           "configuration": [
             {"class": "GValueAttribute", "id": 577, "value": 1},
             {"class": "GDeviceFontListComposite", "lists": [
               {"class": "GDeviceFontList", "id": 416, "revision": 3, "fonts": [
                 {"faceNames": "Face,Other Face", "deviceName": "Face-Bold", "symbolSet": 5,
                  "symbolSets": [5, 16], "weight": 700, "style": 1, "typefaceClass": 2,
                  "flag": 1, "technology": 0, "height": 12, "fontNumber": 9,
                  "sourceKind": 2}]}]},
             {"class": "MPersistentComposite", "id": 330, "children": [
               {"class": "GDitherMatrix", "width": 2, "height": 1, "thresholds": [64, 192],
                "resolution": 600, "state": 1}]}],
           "defaultState": [{"class": "GStringAttribute", "id": 373, "value": "PS"}]},
          {"class": "GPcl5e", "name": "PCL",
           "configuration": [
             {"class": "MAssociationList", "id": 192, "entries": [
               {"key": {"class": "GValueAttribute", "value": 23},
                "value": {"class": "GSelectionString", "text": "#1B&l26A", "value": 23}}]}],
           "defaultState": [{"class": "GStringAttribute", "id": 373, "value": "PCL"}]}]}
      ],
      "defaultState": [{"class": "GStringAttribute", "id": 373, "value": "XL"}],
      "children": [
        {"class": "GPJL", "name": "J", "addOnListId": 66, "addOnKind": 3, "addOnMode": 1,
         "configuration": [{"class": "GValueAttribute", "id": 579, "value": 1}],
         "defaultState": [{"class": "GStringAttribute", "id": 373, "value": "XL"}]},
        {"class": "GOcelin", "id": 102, "name": "XL",
         "configuration": [{"class": "GAttributeComposite", "id": 330}],
         "defaultState": [{"class": "GStringAttribute", "id": 373, "value": "XL"}]}
      ]}]
  },
  "resourceMappings": [{"publicCode": 9, "deviceValue": 23, "stringId": 1009}],
  "trayMappings": [{"publicCode": 7, "deviceValue": 7}],
  "formMappings": [{"publicCode": 16690, "deviceValue": 50, "stringId": 0}]
})";

TEST(ModelBuilder, EveryClassSurvivesTheModelFile) {
  // The source leaves out the class name where the place implies it, as for the media of a pool,
  // and omits many optional fields.
  GModelSource source("every-class.json", kEveryClass);
  // Kept in a variable because both halves are needed: root is written to the file and normalised
  // is what the dump must match.
  const GModelBuild build = BuildModel(source);

  std::set<std::string> used;
  // Searches the normalised form, where a class that the source only implied is named too.
  CollectClasses(build.normalised, &used);
  // The list of names comes from the builder, so a class added there fails this test until the
  // source above uses it. The set holds a name at most once, so the count is 1 or 0.
  for (const std::string& name : GetModelClassNames()) {
    EXPECT_EQ(used.count(name), 1u) << "the source does not use class " << name;
  }

  ScopedTemporaryDirectory directory;
  const std::string path = (directory.Path() / "every-class.zrm").string();
  WriteModelFile(*build.root, path);
  // The loaded model is needed only until DumpModel returns; the JSON it gives is independent, so
  // the model may go at the end of the statement.
  const GJson dumped = DumpModel(*ReadModelFile(path), path);
  // An empty result means no difference. Otherwise the text appears in the failure output, which
  // is more use than two long dumps.
  EXPECT_EQ(JsonDifference(build.normalised, dumped), "");

  // Members come out in table order (key mod 16, then as added) with the
  // first of them selected; bits sorted; the media set expanded. The page
  // filters stand ahead of the printer, so it is found by its class.
  const GJson* printer = nullptr;
  for (const GJson& child : dumped["deviceTree"]["children"]) {
    // Points into dumped, which must not be changed while the pointer is in use.
    if (child["class"] == "GPrinter") printer = &child;
  }
  // Ends the test if there is no printer, because the pointer is dereferenced from here on.
  ASSERT_NE(printer, nullptr);
  // Configuration item 1 is the composite with id 90, and its first child is the paper handling
  // device.
  const GJson& device = (*printer)["configuration"][1]["children"][0];
  // The source lists the keys as 2, 17, 1. Modulo 16 they are 2, 1 and 1, so 17 and 1 come before
  // 2, and 17 stays ahead of 1 because it was added first.
  EXPECT_EQ(device["members"][0]["key"], 17);
  EXPECT_EQ(device["members"][1]["key"], 1);
  EXPECT_EQ(device["members"][2]["key"], 2);
  // The source names no selected member, so this is the default, the first in table order and not
  // the first in the source.
  EXPECT_EQ(device["selected"], 17);
  // Entry 0 is the A4 medium written out in full; entry 1 is what the media set after it expanded
  // to.
  const GJson& letter = (*printer)["configuration"][0]["media"][1];
  // At 300 dpi, 11 inches are 3300 dots and 8.5 inches are 2550. The height comes first because
  // orientation 270 swaps the sides, as 90 does.
  EXPECT_EQ(letter["size"], GJson::array({3300, 2550}));
  EXPECT_EQ(letter["orientation"], 270);
  // Configuration item 3 is the composite with id 112; its capabilities were given as 9, 0.
  EXPECT_EQ((*printer)["configuration"][3]["children"][0]["bits"], GJson::array({0, 9}));
}

TEST(ModelBuilder, ReadingRefusesWhatIsNotAModelFile) {
  ScopedTemporaryDirectory directory;
  const std::filesystem::path empty = directory.Path() / "empty.zrm";
  const std::filesystem::path longer = directory.Path() / "longer.zrm";
  // An existing file of zero bytes, as opposed to the missing one tested after it; both must give
  // a GModelError.
  WriteTextFile(empty, "");
  EXPECT_THROW(ReadModelFile(empty.string()), GModelError);
  EXPECT_THROW(ReadModelFile((directory.Path() / "missing.zrm").string()), GModelError);

  GModelSource source("every-class.json", kEveryClass);
  // Starts from a complete model file, so the byte added next is the only thing wrong with it. The
  // temporary build lives until the end of the statement, long enough for its root to be written.
  WriteModelFile(*BuildModel(source).root, longer.string());
  // Appends one byte in binary mode, so that no platform translates it. The stream is a temporary
  // and is closed at the end of this statement, which puts the byte in the file before it is read.
  std::ofstream(longer, std::ios::binary | std::ios::app) << "x";
  try {
    ReadModelFile(longer.string());
    ADD_FAILURE() << "accepted";
  } catch (const GModelError& error) {
    // The model itself loads in full, so the reader has to compare where it stopped with the end
    // of the file. The count in the message is exactly the one byte added.
    EXPECT_NE(std::string(error.what()).find("1 bytes follow the stored model"), std::string::npos)
        << error.what();
  }
}

}  // namespace
