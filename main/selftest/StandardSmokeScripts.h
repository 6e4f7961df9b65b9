#pragma once
// The page scripts of the standard self-test. Each runs as the body of an
// async function in the page; the page must provide what they look for.
#include <string_view>

namespace zorla::StandardSmokeScripts {

// The canvas camera group's transform, once the canvas has mounted.
inline constexpr std::string_view kCanvasMount =
    R"JS(return await new Promise((resolve,reject)=>{const end=performance.now()+5000;function tick(){const value=document.querySelector('svg.canvas > g[transform]')?.getAttribute('transform');if(value){resolve(value);return;}if(performance.now()>end){reject(Error('Canvas did not mount after native ready'));return;}setTimeout(tick,25);}tick();});)JS";

// Resolves once the Find query field has the focus.
inline constexpr std::string_view kQueryFocus =
    R"JS(return await new Promise((resolve,reject)=>{const end=performance.now()+5000;function tick(){const input=document.querySelector('.text-search-dialog input[type=search]');if(input&&document.activeElement===input){resolve(true);return;}if(performance.now()>end){reject(Error('Native Find did not focus query'));return;}setTimeout(tick,25);}tick();});)JS";

// Types a query and moves the focus to the replacement field.
inline constexpr std::string_view kMoveFocusAway =
    R"JS(const query=document.querySelector('.text-search-dialog input[type=search]');query.value='native query';query.dispatchEvent(new Event('input',{bubbles:true}));document.querySelector('.text-search-dialog textarea').focus();return true;)JS";

// The query must be wholly selected; Escape must close the dialog.
inline constexpr std::string_view kSelectionAndEscape =
    R"JS(const input=document.querySelector('.text-search-dialog input[type=search]');if(input.selectionStart!==0||input.selectionEnd!==input.value.length)throw Error('Find query not selected');input.dispatchEvent(new KeyboardEvent('keydown',{key:'Escape',bubbles:true}));return await new Promise((resolve,reject)=>{const end=performance.now()+5000;function tick(){if(!document.querySelector('.text-search-dialog')){resolve(true);return;}if(performance.now()>end){reject(Error('Find did not close'));return;}setTimeout(tick,25);}tick();});)JS";

// The page's own capability report, as JSON text; throws below the bundle's
// minimum data (features, font families, installed fonts, buttons).
inline constexpr std::string_view kReport =
    R"JS(const features=await fetch('./features.json').then(r=>r.json());const fonts=await fetch('./font-catalog.json').then(r=>r.json());const installed=await window.desktop.fonts();if(features.length<1000||fonts.families.length<1900||installed.length===0||document.querySelectorAll('button').length<50)throw Error('Native smoke check failed');return JSON.stringify({videoMp4:typeof MediaRecorder!=='undefined'&&MediaRecorder.isTypeSupported('video/mp4'),videoWebM:typeof MediaRecorder!=='undefined'&&MediaRecorder.isTypeSupported('video/webm'),canvasCapture:typeof HTMLCanvasElement.prototype.captureStream==='function',title:document.title,buttons:document.querySelectorAll('button').length,bridge:!!window.desktop,features:features.length,googleFonts:fonts.families.length,installedFonts:installed.length});)JS";

// The camera wait follows "const expected=<JSON text>,equal=<true|false>".
inline constexpr std::string_view kCameraWaitTail =
    R"JS(;return await new Promise((resolve,reject)=>{const end=performance.now()+5000;function tick(){const current=document.querySelector('svg.canvas > g[transform]')?.getAttribute('transform');if(typeof current==='string'&&((current===expected)===equal)){resolve(current);return;}if(performance.now()>end){reject(Error('Native camera command did not settle'));return;}setTimeout(tick,25);}tick();});)JS";

}  // namespace zorla::StandardSmokeScripts
