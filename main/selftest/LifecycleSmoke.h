/*
 * Supplies the fixed data of the lifecycle run as inline constants, so each including source
 * shares one definition and nothing executes here. A label handed to SelfTestRun::check is
 * appended to smokeChecks when the check holds and becomes the failure message when it does not,
 * so its wording is program output. The scripts use await and return at top level, so they have to
 * run as the body of an async function, as smokeJS and js do through callAsync; the returned value
 * then reaches the native continuation.
 */
#pragma once
// What the two halves of the lifecycle run share: its check labels, in the
// order they are recorded, and the page scripts it runs.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace zorla::LifecycleSmoke {

// The number of labels below: 5 in stage 0, then 4, 8 and 10 for stage 1, and 10 for stage 2.
// Nothing derives it, so adding or removing a label means changing it by hand.
inline constexpr std::size_t kCheckCount = 37;
inline constexpr std::string_view kScratchPrefix = "tessaron-native-lifecycle-";
// A plain double, the form SelfTestRun::later takes, unlike the chrono durations below. It has to
// outlast the whole run, idle waits included.
inline constexpr double kWatchdogSeconds = 45;
// Before the second close request of the first window and the close request
// of the second.
inline constexpr auto kCloseDelay = std::chrono::milliseconds(100);
// lifecycleQuitWhenIdle polls this often, for this long by default.
inline constexpr auto kIdlePoll = std::chrono::milliseconds(50);
// At one poll per 50 ms this leaves room for about 100 polls.
inline constexpr auto kIdleDeadline = std::chrono::seconds(5);

namespace Label {
// Disk primitives (stage 0).
inline constexpr std::string_view kSymlink = "bounded project read rejects symlinks";
// Opening a FIFO for reading normally blocks until a writer appears, so a broken read could hang
// here instead of returning an error.
inline constexpr std::string_view kFifo = "FIFO project read rejects without blocking";
inline constexpr std::string_view kOversize = "bounded project read rejects oversized file";
inline constexpr std::string_view kDeletion = "external deletion requires explicit overwrite";
inline constexpr std::string_view kNewClean = "new window starts clean";
// Two windows and a save (stage 1).
inline constexpr std::string_view kIndependent = "independent WKWebViews";
inline constexpr std::string_view kUniqueIds = "unique new document identities";
inline constexpr std::string_view kNewWorkspace = "new workspace routes into new window";
inline constexpr std::string_view kSaveClears = "save completion clears dirty state";
// Save guards.
inline constexpr std::string_view kPreReadySave = "pre-ready save rejected without changing bytes";
inline constexpr std::string_view kMismatchedSession = "mismatched session save rejected";
inline constexpr std::string_view kPreReadyCommand = "pre-ready menu command ignored";
inline constexpr std::string_view kLock = "MCP lock prevents native overwrite";
inline constexpr std::string_view kConflictCancel = "external conflict Cancel preserves external bytes";
inline constexpr std::string_view kConflictSaveAs = "external conflict Save As cancellation preserves external bytes";
inline constexpr std::string_view kOverwrite = "explicit Overwrite replaces approved external revision";
inline constexpr std::string_view kBundle = "native MCP bundled ZIP opens cancellable save panel";
// Closing (stage 1).
inline constexpr std::string_view kPeerClean = "saving first window leaves second clean";
inline constexpr std::string_view kBytesWritten = "project bytes written";
inline constexpr std::string_view kOpenFocuses = "opening an existing file focuses its window";
inline constexpr std::string_view kCancelKeeps = "Cancel keeps dirty window open";
inline constexpr std::string_view kSaveClose = "Save close awaits saved acknowledgment";
inline constexpr std::string_view kPeerStays = "closing one window leaves its peer";
inline constexpr std::string_view kRestoreDisk = "clean saved-session restore loads changed disk contents";
inline constexpr std::string_view kRestoreBaseline = "restored disk revision becomes save baseline";
inline constexpr std::string_view kDontSave = "Dont Save explicitly approves close";
inline constexpr std::string_view kLastCloses = "last document closes without quitting app";
// Reopen and quit (stage 2).
inline constexpr std::string_view kReopenRecovery = "reopen closed window restores its own dirty recovery";
// Script declares a kOpenIds too, so keep the qualifier: using-directives for both namespaces
// would make the name ambiguous.
inline constexpr std::string_view kOpenIds = "open document API reflects live windows";
inline constexpr std::string_view kCancelledPanel = "cancelled save panel prevents close";
inline constexpr std::string_view kCancelledQuit = "cancelled dirty quit preserves window";
inline constexpr std::string_view kDiscardedDraft = "discarded unsaved draft does not restore automatically";
inline constexpr std::string_view kDiscardedSaved = "discarded saved session restores disk version";
inline constexpr std::string_view kRoundtrip = "window session metadata roundtrips";
inline constexpr std::string_view kQuitSaves = "successful Quit saves and closes remaining window";
inline constexpr std::string_view kQuitSession = "successful Quit retains clean session for relaunch";
inline constexpr std::string_view kQuitBytes = "Quit Save wrote project bytes";
}  // namespace Label

namespace Script {
inline constexpr std::string_view kNewWhiteboard = "return await window.desktop.newWindow('new-whiteboard');";
// The 80 ms pause gives the page time to take in the command before the save. A falsy save result
// is thrown, so smokeJS or js ends the run through smokeFail; merely returned, it would pass as an
// ordinary value. The state is read after the save and so shows its effect.
inline constexpr std::string_view kEditAndSave =
    "window.__studioCommand('page');await new Promise(r=>setTimeout(r,80));"
    "if(!await window.__studioSave())throw Error('Save did not complete');return await window.__studioState();";
// The same command without the pause or the save, for steps that need the edit left unsaved.
inline constexpr std::string_view kEdit = "window.__studioCommand('page');return await window.__studioState();";
inline constexpr std::string_view kOpenIds =
    "return {ids:await window.desktop.openDocumentIds(),state:await window.__studioState()};";
inline constexpr std::string_view kState = "return await window.__studioState();";
// Hands the save result back instead of throwing as kEditAndSave does, so the caller can also
// check for a refused save.
inline constexpr std::string_view kSave = "return await window.__studioSave();";
// click() dispatches synchronously, so the temporary link can be removed right after it. The
// returned true says only that the click was sent; whatever native panel it leads to has to be
// waited for separately.
inline constexpr std::string_view kBundleLink =
    "const link=document.createElement('a');link.href='./tessaron-mcp.zip';link.download='tessaron-mcp.zip';"
    "document.body.appendChild(link);link.click();link.remove();return true;";
}  // namespace Script

}  // namespace zorla::LifecycleSmoke
