// The acceptance run's page helpers: a prelude of six functions that finds
// controls by their accessible names, sets fields as typing would, and waits
// in the page; and the scripts built on it that load a fixture, export
// through the export dialog and close the open dialog.
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

// One statement: names, find, click, pick, wait and status. A control's name
// is its non-empty aria-label, else its text, trimmed.
const std::string_view SelfTestRun::domHelpers =
    "const names=(root)=>[...root.querySelectorAll('button,[role=tab],[role=menuitem]')]"
    ".map(e=>{const a=e.getAttribute('aria-label');return (a?a:(e.textContent||'')).trim();}).filter(n=>n.length>0),"
    "find=(name,root=document)=>[...root.querySelectorAll('button,[role=tab],[role=menuitem]')]"
    ".find(e=>{const a=e.getAttribute('aria-label');return (a?a:(e.textContent||'')).trim()===name;}),"
    "click=(name,root=document)=>{const e=find(name,root);"
    "if(!e)throw new Error('No control '+name+': '+names(root).slice(0,120).join(' | '));"
    "if(e.disabled)throw new Error('Disabled control '+name);e.click();return true;},"
    "pick=(label,value)=>{const e=[...document.querySelectorAll('[aria-label]')]"
    ".find(x=>x.getAttribute('aria-label')===label);if(!e)throw new Error('No field '+label);"
    "Object.getOwnPropertyDescriptor(e.constructor.prototype,'value').set.call(e,value);"
    "e.dispatchEvent(new Event(e.tagName==='SELECT'?'change':'input',{bubbles:true}));return true;},"
    "wait=async(test,what,ms=8000)=>{const end=performance.now()+ms;for(;;){const r=await test();if(r)return r;"
    "if(performance.now()>=end)throw new Error('Timed out: '+what+' / '+status()+' / '+"
    "(document.body?document.body.innerText:'').slice(0,300));await new Promise(z=>setTimeout(z,25));}},"
    "status=()=>[...document.querySelectorAll('[role=status],[role=alert]')].map(e=>e.textContent).join(' | ');";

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
