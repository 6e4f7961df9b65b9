// Wires the editor together: bootstrap, model, views, commands and the desktop.

import { Desktop } from './desktop.js';
import { CommandRegistry } from './command-registry.js';
import { Editor } from './model/editor.js';
import { randomIds } from './model/ids.js';
import { serializeProject } from './model/document.js';
import { resolveBootstrap } from './model/bootstrap.js';
import { RecoveryStore, MemoryStorage, keepRecoveryCopy } from './model/recovery.js';
import { readPreferences } from './model/preferences.js';
import { Files } from './actions/files.js';
import { pageCommands } from './actions/page-commands.js';
import { nativeRequests } from './actions/native-requests.js';
import { mountShell } from './view/shell.js';
import { Notices } from './view/notices.js';
import { CanvasView } from './view/canvas.js';
import { LayerList } from './view/layer-list.js';
import { PageList } from './view/page-list.js';
import { LAYER_ACTIONS, sectionActions } from './view/section-actions.js';
import { Toolbar } from './view/toolbar.js';
import { Inspector } from './view/inspector.js';
import { TextSearch } from './view/text-search-dialog.js';
import { MissingFonts } from './view/missing-fonts.js';
import { LateFonts } from './view/late-fonts.js';
import { bindKeyboard } from './view/keyboard.js';
import { createUi } from './view/ui.js';
import { markShown, openingIndicator } from './view/loading.js';
import { mark, markInteractions } from './marks.js';

// Start-up milestones on the page's clock, read by the cold-start benchmark.
mark('zorla-modules');

function browserStorage() {
  try {
    return window.localStorage ?? new MemoryStorage();
  } catch {
    return new MemoryStorage();
  }
}

const storage = browserStorage();
const shell = mountShell(document.getElementById('app'));
const notices = new Notices(shell.notices);
const desktop = new Desktop(window.desktop);
const recovery = new RecoveryStore(storage);
let editor = null;
const ids = randomIds(() => editor?.doc ?? null);

const boot = await desktop.bootstrap();
mark('zorla-bootstrap');
// Up for a long text, whether it came with the bootstrap or from a recovery copy.
const loading = openingIndicator(shell.canvas, boot?.name);
const start = await resolveBootstrap(boot, { ids, recovery, beforeParse: loading.before });
mark('zorla-bootstrap-resolved');
editor = new Editor(start.doc, { dirty: start.dirty, placeholder: start.placeholder, prefs: readPreferences(storage).checked, ids });
// A long project's copy is written when the page is idle, and at once when it goes away.
const idle = globalThis.requestIdleCallback
  ? (fn) => requestIdleCallback(fn, { timeout: 1000 })
  : (fn) => setTimeout(fn, 200);
const bootText = boot?.raw ?? boot?.data;
const recoveryCopy = keepRecoveryCopy(editor, recovery, serializeProject, { schedule: idle, size: typeof bootText === 'string' ? bootText.length : 0 });
window.addEventListener('pagehide', () => recoveryCopy.flush());
document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') recoveryCopy.flush(); });

const registry = new CommandRegistry();
const layerList = new LayerList(shell.layers, editor);
const pageList = new PageList(shell.pages, shell.pageActions, editor, registry);
sectionActions(shell.layerActions, editor, registry, LAYER_ACTIONS);
const inspector = new Inspector(shell.inspector, editor, registry);
const textSearch = new TextSearch(editor, registry);
const missingFonts = new MissingFonts(editor, notices);
const lateFonts = new LateFonts(editor, desktop);
const ui = createUi({ editor, notices, recentColours: shell.recentColours, storage, desktop, textSearch, layerList, inspector, missingFonts, lateFonts, canvas: shell.canvas });
const files = new Files({ editor, host: desktop, ui });
registry.registerAll(pageCommands({ editor, host: desktop, files, ui }));
ui.run = (id) => registry.run(id);
pageList.onRename = (pageId) => ui.renamePage(pageId);
new Toolbar(shell.toolbar, editor, registry);
shell.toolbar.append(missingFonts.element);
new CanvasView(shell.canvas, editor);
bindKeyboard({ editor, registry, desktop, ui });
if (start.notice) notices.show(start.notice, { error: true });
loading.remove();
markShown();
markInteractions(window, editor);

await desktop.connect({ editor, registry, files, answerNative: nativeRequests({ editor, files, ui }), ui });
ui.refreshFonts();
// The font catalogue waits until the document has been painted.
requestAnimationFrame(() => setTimeout(() => ui.loadCatalogs(), 0));
