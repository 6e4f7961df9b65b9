// The acceptance run's page helpers: a prelude of six functions that finds
// controls by their accessible names, sets fields as typing would, and waits
// in the page; and the scripts built on it that load a fixture, export
// through the export dialog and close the open dialog.
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/domHelpers.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

// One statement (scripts/domHelpers.js): names, find, click, pick, wait and
// status. A control's name is its non-empty aria-label, else its text, trimmed.
const std::string_view SelfTestRun::domHelpers = selftestScripts::domHelpers;

void SelfTestRun::page(DocumentWindow& window, std::string body,
                  std::function<void(std::optional<zorla::json::Value>)> then) {
  js(window, std::string(domHelpers) + body, std::move(then));
}

void SelfTestRun::loadDocument(DocumentWindow& window, std::string project, std::function<void()> then) {
  std::string body = "if(!(await window.__studioDocument(" + Studio::json(json::Value(project)) +
                     ")))throw new Error('Fixture refused');"
                     "await wait(()=>!status().includes('Loading fonts')&&document.fonts.status==='loaded',"
                     "'fonts settle');"
                     "await new Promise(z=>setTimeout(z,200));"
                     "await wait(()=>!status().includes('Loading fonts'),'fonts settle');return true;";
  page(window, std::move(body), [then = std::move(then)](std::optional<json::Value>) { then(); });
}

void SelfTestRun::clickExport(DocumentWindow& window, std::string_view format, std::function<void()> then) {
  std::string upper(format);
  for (auto& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string body = "await window.__studioCommand('export');"
                     "await wait(()=>document.querySelector('[role=dialog]'),'export dialog');"
                     "pick('Export file format'," +
                     Studio::json(json::Value(format)) +
                     ");await new Promise(z=>setTimeout(z,120));"
                     "click('Export '+" +
                     Studio::json(json::Value(upper)) + ",document.querySelector('[role=dialog]'));return true;";
  page(window, std::move(body), [then = std::move(then)](std::optional<json::Value>) { then(); });
}

void SelfTestRun::closeDialog(DocumentWindow& window, std::function<void()> then) {
  std::string body = "const d=document.querySelector('[role=dialog]');if(d)click('Close dialog',d);"
                     "await wait(()=>!document.querySelector('[role=dialog]'),'dialog closed');return true;";
  page(window, std::move(body), [then = std::move(then)](std::optional<json::Value>) { then(); });
}

}  // namespace zorla
