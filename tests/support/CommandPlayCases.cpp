/*
 * Builds the list of command rows the dispatch tests walk: a fixed set written here, followed by
 * rows other source files add through static registration objects. Registrations collect in one
 * shared vector during static initialization, and the first request for the list joins both sets
 * and keeps the result. A registration must therefore run before that first request.
 */
#include "tests/support/CommandPlayCases.h"

#include "device/GState.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GDownloadFace.h"
#include "graphics/GDownloadHeaderCommand.h"
#include "graphics/GGraphicBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"

namespace {

// ESC E, the printer reset; its row passes the length as a literal 2, so a change of size here
// needs the same change there.
const uint8_t kPassThroughBytes[] = {0x1B, 'E'};

}  // namespace

namespace {
// The vector is a function-local static, built on first call, so a registration object in another
// source file can append to it whatever order the files initialize in.
std::vector<CommandPlayCase>& RegisteredCases() {
  static std::vector<CommandPlayCase> cases;
  return cases;
}

// Each lambda allocates a new command per call, so tests share no instance; the last constructor
// argument differs from row to row.
std::vector<CommandPlayCase> BuiltInCases() {
  return {
      {"GPageStart", ClassId::GPageStart, [] { return new GPageStart(1); }, "PlayPageStart"},
      {"GPageEnd", ClassId::GPageEnd, [] { return new GPageEnd(2); }, "PlayPageEnd"},
      {"GPageComposite", ClassId::GPageComposite, [] { return new GPageComposite(3); }, nullptr},
      {"GNullCommand", ClassId::GNullCommand, [] { return new GNullCommand(4); }, nullptr},
      {"GJobAbort", ClassId::GJobAbort, [] { return new GJobAbort(5); }, "PlayJobAbort"},
      {"GErrorCommand", ClassId::GErrorCommand,
       [] { return new GErrorCommand(9, new GJobAbort(6), 7); }, "PlayError"},
      {"GNoCommand", ClassId::GNoCommand, [] { return new GNoCommand(8); }, nullptr},
      {"GPassThroughCommand", ClassId::GPassThroughCommand,
       [] { return new GPassThroughCommand(kPassThroughBytes, 2, 788, 9); }, "PlayPassThrough"},
      {"GDocumentStart", ClassId::GDocumentStart,
       [] { return new GDocumentStart(u"job", u"LPT1:", nullptr, 10); }, "PlayDocumentStart"},
      {"GDocumentEnd", ClassId::GDocumentEnd, [] { return new GDocumentEnd(u"job", u"LPT1:", 11); },
       "PlayDocumentEnd"},
      {"GDocumentComposite", ClassId::GDocumentComposite, [] { return new GDocumentComposite(12); },
       nullptr},
      {"GDownloadFace", ClassId::GDownloadFace, [] { return new GDownloadFace(nullptr, 7, 13); },
       "PlayDownloadFace"},
      {"GDownloadHeaderCommand", ClassId::GDownloadHeaderCommand,
       [] { return new GDownloadHeaderCommand(3, 14); }, "PlayDownloadHeader"},
      {"GGraphicComposite", ClassId::GGraphicComposite,
       [] { return new GGraphicComposite(new GGraphicBundle, 15); }, nullptr},
  };
}
}  // namespace

CommandPlayCaseRegistration::CommandPlayCaseRegistration(std::vector<CommandPlayCase> cases) {
  auto& registered = RegisteredCases();
  // Appends without looking for duplicates: a class registered twice gets two rows.
  registered.insert(registered.end(), cases.begin(), cases.end());
}

const std::vector<CommandPlayCase>& CommandPlayCases() {
  // Runs once; rows registered later stay out of this copy.
  static const std::vector<CommandPlayCase> cases = [] {
    auto all = BuiltInCases();
    const auto& registered = RegisteredCases();
    all.insert(all.end(), registered.begin(), registered.end());
    return all;
  }();
  return cases;
}
