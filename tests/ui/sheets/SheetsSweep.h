// The sweep of a shipped model's sheets: every list entry, radio button and
// check box a window offers has a row that says what the job carries when it
// is chosen. The rows are read from the window itself over zrsheets' HTTP
// interface, each choice is made and applied, the job zrprint prints with the
// saved record is searched for the row's evidence, and the window is put
// back as it was before the next choice.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "tests/support/PclRender.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"
#include "tests/ui/sheets/SheetsDriver.h"

namespace sheets_sweep {

using Json = nlohmann::json;

constexpr int kDialogOk = 1;

// The job printed after the choice, and the one printed with the window as
// it was first shown.
using Evidence = bool (*)(const std::string& job, const std::string& before);

inline bool PostScriptHas(const std::string& job, const std::string& text) {
  return PostScriptOfJob(job).find(text) != std::string::npos;
}

// Whether the job's PJL header sets `feature` ("NAME=VALUE").
inline bool PjlSets(const std::string& job, const std::string& feature) {
  const size_t end = job.find("@PJL ENTER LANGUAGE=");
  const size_t at = job.find("@PJL SET " + feature + "\r\n");
  return at != std::string::npos && at < end;
}

// The job as lines to search: the PJL header, then the PCL XL stream listed
// operator by operator or the PostScript program.
inline std::vector<std::string> JobLines(const std::string& job) {
  const std::string language = PjlLanguage(job);
  const std::string text = job.substr(0, job.find("@PJL ENTER LANGUAGE=")) + "\n" +
                           (language == "PCLXL"        ? ListXLJob(job)
                            : language == "POSTSCRIPT" ? PostScriptOfJob(job)
                                                       : job);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Whether a line of the job holds `fragment`, or one of its alternatives
// (separated by '|': the PCL XL one and the PostScript one, as a rule).
inline bool Carries(const std::vector<std::string>& lines, const std::string& fragment) {
  for (size_t at = 0; at <= fragment.size();) {
    const size_t end = std::min(fragment.find('|', at), fragment.size());
    const std::string alternative = fragment.substr(at, end - at);
    for (const std::string& line : lines)
      if (line.find(alternative) != std::string::npos) return true;
    at = end + 1;
  }
  return false;
}

// The shipped models, and their built model files.
inline constexpr const char* kShippedModels[] = {"office-mono", "office-colour",
                                                 "office-colour-ps"};
inline std::string ShippedModelFile(const std::string& model) {
  return std::string(ZR_MODEL_BUILD_DIR) + "/" + model + ".zrm";
}

// A test's name for the shipped model it is given by index, without dashes.
inline std::string ShippedModelTestName(const testing::TestParamInfo<size_t>& info) {
  std::string name = kShippedModels[info.param];
  std::erase(name, '-');
  return name;
}

// No tray asked for: the PCL XL page takes paper from any tray, and the
// PostScript one names no position and no manual feed.
inline bool AnySource(const std::string& job, const std::string&) {
  const std::vector<std::string> lines = JobLines(job);
  return PjlLanguage(job) == "PCLXL" ? Carries(lines, "MediaSource=eAutoSelect")
                                     : !Carries(lines, "/MediaPosition|/ManualFeed true");
}

struct SweepRow {
  const char* window;  // the page's or dialog's title
  int control;
  const char* choice;  // a list entry's text, or a check box's or radio button's label
  Evidence shows;      // true when the job carries what the choice names; none: see `what`
  const char* what;
  bool rendered = false;  // judged by a render of the job
  // Without `shows`: fragments every one of which a line of the job holds
  // (see Carries); none, and no `shows`, when the job has nothing to show.
  std::array<const char*, 2> carries = {};
};

inline bool ShowsRow(const SweepRow& row, const std::string& job, const std::string& before) {
  if (row.shows != nullptr) return row.shows(job, before);
  const std::vector<std::string> lines = JobLines(job);
  for (const char* fragment : row.carries)
    if (fragment != nullptr && !Carries(lines, fragment)) return false;
  return true;
}

// The choices the sweep walks in one window: a list entry (its index), a
// radio button or a check box (index -1), with its text. Controls hidden or
// greyed are listed in `notOffered`.
struct Choice {
  int control;
  int index;
  std::string text;
  std::string kind;
};
inline std::vector<Choice> ChoicesOf(const Json& window, std::vector<std::string>* notOffered) {
  std::vector<Choice> choices;
  for (const Json& control : window["controls"]) {
    const std::string kind = control.value("kind", "");
    const int id = control["id"].get<int>();
    const bool offered = control.value("visible", false) && control.value("enabled", false);
    if (kind != "check" && kind != "radio" && (kind != "combo" || control.value("editable", false)))
      continue;
    if (!offered) {
      notOffered->push_back(std::to_string(id) + " '" + control.value("text", "") + "'");
      continue;
    }
    if (kind == "combo") {
      const Json items = control.value("items", Json::array());
      for (size_t index = 0; index < items.size(); ++index)
        choices.push_back({id, static_cast<int>(index), items[index].get<std::string>(), kind});
    } else {
      choices.push_back({id, -1, control.value("text", ""), kind});
    }
  }
  return choices;
}

inline const SweepRow* RowFor(std::span<const SweepRow> rows, const std::string& window,
                              const Choice& choice) {
  for (const SweepRow& row : rows)
    if (window == row.window && row.control == choice.control && choice.text == row.choice)
      return &row;
  return nullptr;
}

// A window the sweep walks on the open sheet: a page (found by a control it
// holds) or the dialog a page's button opens.
struct SweepWindow {
  const char* title;
  int pageControl;  // a control of the page, or the button that opens the dialog
  bool dialog;
};

// Walks `spec` on the sheet `sheets` has open: every list entry, radio
// button and check box offered there must have a row in `rows`; each entry
// or radio button chosen (and applied) prints what its row names, and each
// box prints what it names exactly when it is ticked. Every choice is put
// back before the next is made, and the window's first state is stored
// again at the end. `print` prints with the saved record (empty on
// failure, reported by it). A window the sheet lacks is skipped, saying so.
// With `onlyControls`, the walk keeps to the choices of those controls and
// leaves the window's others to another sweep.
inline void SweepWindowChoices(SheetsDriver& sheets, const SweepWindow& spec,
                               std::span<const SweepRow> rows,
                               const std::function<std::string()>& print, const std::string& model,
                               std::span<const int> onlyControls = {}) {
  const std::string title = spec.title;
  const bool dialog = spec.dialog;
  if (sheets.PageOf(spec.pageControl) < 0) {
    std::printf("%s: no window '%s'\n", model.c_str(), spec.title);
    return;
  }
  SCOPED_TRACE(title);
  const auto open = [&]() -> Json {
    if (!dialog) return sheets.State()["sheet"]["pages"][sheets.PageOf(spec.pageControl)];
    EXPECT_TRUE(sheets.Click(spec.pageControl)) << sheets.Problem();
    return sheets.TopDialogState();
  };
  const auto close = [&] {
    if (dialog) {
      EXPECT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
    }
    EXPECT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
  };
  const auto act = [&](const char* action, int control, int index) {
    Json request = {{"action", action}, {"control", control}};
    if (dialog) {
      request["dialog"] = sheets.TopDialog();
    } else {
      request["page"] = sheets.PageOf(control);
    }
    if (index >= 0) request["index"] = index;
    return sheets.Act(request);
  };
  const Json window = open();
  EXPECT_EQ(window.value("title", ""), title);
  Json walked = window;
  if (!onlyControls.empty()) {
    walked["controls"] = Json::array();
    for (const Json& control : window["controls"])
      if (std::find(onlyControls.begin(), onlyControls.end(), control["id"].get<int>()) !=
          onlyControls.end())
        walked["controls"].push_back(control);
  }
  std::vector<std::string> notOffered;
  const std::vector<Choice> choices = ChoicesOf(walked, &notOffered);
  for (const std::string& control : notOffered)
    std::printf("%s, %s: %s not offered (hidden or greyed)\n", model.c_str(), spec.title,
                control.c_str());
  // What each control showed at first, to be put back after each choice.
  std::map<int, Json> first;
  for (const Json& control : window["controls"]) first[control["id"].get<int>()] = control;
  close();
  const std::string before = print();
  // The window stays open in its first state between choices: each choice
  // is made, stored (closing a dialog, then Apply) and printed, and the
  // window opened again and put back, ready for the next choice.
  open();
  for (const Choice& choice : choices) {
    SCOPED_TRACE("'" + choice.text + "'");
    const SweepRow* row = RowFor(rows, title, choice);
    if (row == nullptr) {
      ADD_FAILURE() << "no row for control " << choice.control;
      continue;
    }
    if (row->shows == nullptr && row->carries[0] == nullptr) {
      std::printf("no job evidence for %s '%s': %s\n", spec.title, row->choice, row->what);
      continue;
    }
    if (row->rendered && !(PjlLanguage(before) == "POSTSCRIPT" ? GhostscriptAvailable()
                                                               : PclInterpreterAvailable())) {
      std::printf("%s '%s' not judged\n", spec.title, row->choice);
      continue;
    }
    // A control that hangs on another (flipping pages up on two-sided
    // printing) may be shown before the page has worked out its state.
    const Json now = sheets.Control(choice.control, dialog);
    if (!now.value("visible", false) || !now.value("enabled", false)) {
      std::printf("%s, %s: '%s' not offered when chosen\n", model.c_str(), spec.title,
                  choice.text.c_str());
      continue;
    }
    ASSERT_TRUE(act(choice.index < 0 ? "click" : "select", choice.control, choice.index))
        << sheets.Problem();
    const bool ticked = sheets.Control(choice.control, dialog).value("checked", false);
    close();
    const std::string job = print();
    EXPECT_EQ(ShowsRow(*row, job, before), choice.kind == "check" ? ticked : true) << row->what;
    // Put the window back as it was.
    open();
    if (choice.kind == "combo") {
      // A list first shown with no entry selected (the mono printers' one
      // watermark colour) cannot be put back through the list.
      const Json selection = first[choice.control].value("selection", Json());
      if (selection.is_number_integer() && selection.get<int>() >= 0) {
        ASSERT_TRUE(act("select", choice.control, selection.get<int>())) << sheets.Problem();
      }
    } else if (choice.kind == "radio") {
      for (const auto& [id, control] : first)
        if (control.value("kind", "") == "radio" && control.value("checked", false)) {
          ASSERT_TRUE(act("click", id, -1)) << sheets.Problem();
        }
    } else {
      for (int click = 0; click < 3; ++click) {
        const Json now = sheets.Control(choice.control, dialog);
        if (now.value("checked", false) == first[choice.control].value("checked", false) &&
            now.value("indeterminate", false) ==
                first[choice.control].value("indeterminate", false))
          break;
        ASSERT_TRUE(act("click", choice.control, -1)) << sheets.Problem();
      }
    }
  }
  // The first state stored again.
  close();
}

}  // namespace sheets_sweep
