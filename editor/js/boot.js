// One start of the editor in the page: bootstrap, model, views, commands and
// the desktop. `boot` returns what `dispose` needs, so a page in safe mode
// can start again in place (the window refuses page reloads): it asks the
// desktop for the bootstrap again and reports ready once more.

import { Desktop } from './desktop.js';
import { CommandRegistry } from './command-registry.js';
import { Editor } from './model/editor.js';
import { randomIds } from './model/ids.js';
import { projectPieces } from './model/document.js';
import { placeholderDocument, resolveBootstrap } from './model/bootstrap.js';
import { LargeCopies, RecoveryStore } from './model/recovery.js';
import { CrashJournal, replayJournal } from './model/crash-journal.js';
import { keepRecovery, RECOVERED_EDITS } from './model/autosave.js';
import { StartGuard } from './model/start-guard.js';
import { readPreferences } from './model/preferences.js';
import { WebFonts } from './model/web-fonts.js';
import { Files } from './actions/files.js';
import { pageCommands } from './actions/page-commands.js';
import { nativeRequests } from './actions/native-requests.js';
import { mountShell } from './view/shell.js';
import { Notices } from './view/notices.js';
import { CanvasView } from './view/canvas.js';
import { ShaderPainter } from './paint/shader-painter.js';
import { usePaintRasters } from './model/shapes.js';
import { LayerList } from './view/layer-list.js';
import { PageList } from './view/page-list.js';
import { LAYER_ACTIONS, sectionActions } from './view/section-actions.js';
import { Toolbar } from './view/toolbar.js';
import { Inspector } from './view/inspector.js';
import { sidebarTabs } from './view/sidebar-tabs.js';
import { AssetsPanel } from './view/assets-panel.js';
import { zoomFooter } from './view/zoom-footer.js';
import { TextSearch } from './view/text-search-dialog.js';
import { MissingFonts } from './view/missing-fonts.js';
import { SiteBar } from './view/site-bar.js';
import { LateFonts } from './view/late-fonts.js';
import { loadWebFonts } from './view/font-loading.js';
import { bindKeyboard } from './view/keyboard.js';
import { onModalChange } from './view/modal.js';
import { createUi } from './view/ui.js';
import { safeModeBanner } from './view/safe-mode-banner.js';
import { markShown, openingIndicator } from './view/loading.js';
import { mountPlugins } from './plugins/plugins.js';
import { mountWidgets } from './widgets/widgets.js';
import { mark, markInteractions } from './marks.js';

// The document id a bootstrap names before anything is parsed, if any.
const namedId = (boot) => (typeof boot?.documentId === 'string' && boot.documentId !== '' ? boot.documentId : null);

// Starts the editor in `root`; aborting `signal` ends this start (its
// listeners, timers and views) so that another can begin. `restart` is what
// "Restart normally" calls. Resolves once the window has accepted the page.
export async function boot({ root, storage, bridge, restart, signal }) {
  const shell = mountShell(root);
  const notices = new Notices(shell.notices);
  const desktop = new Desktop(bridge);
  const recovery = new RecoveryStore(storage, { large: globalThis.indexedDB ? new LargeCopies(globalThis.indexedDB) : null });
  const journal = new CrashJournal(storage);
  const guard = new StartGuard(storage);
  let editor = null;
  const ids = randomIds(() => editor?.doc ?? null);

  const bootstrap = await desktop.bootstrap();
  if (signal.aborted) return;
  mark('zorla-bootstrap');
  // Up for a long text, whether it came with the bootstrap or from a recovery copy.
  const loading = openingIndicator(shell.canvas, bootstrap?.name);
  // A document whose last two starts never finished is not opened again:
  // the page shows a placeholder until the user asks for a normal start.
  let guarded = namedId(bootstrap);
  let safe = guarded !== null && guard.safeMode(guarded);
  let start = safe ? null : await resolveBootstrap(bootstrap, { ids, recovery, journal, beforeParse: loading.before });
  if (signal.aborted) return;
  if (start && !start.placeholder) {
    guarded ??= start.doc.id;
    safe = guard.safeMode(guarded);
  }
  if (safe) start = placeholderDocument(ids);
  else if (!start.placeholder) guard.begin(guarded);
  mark('zorla-bootstrap-resolved');
  editor = new Editor(start.doc, { dirty: start.dirty, placeholder: start.placeholder, prefs: readPreferences(storage).checked, ids, history: start.history });
  const replayed = replayJournal(editor, start.journal ?? []);
  // A long project's copy is written when the page is idle, and at once when it goes away.
  const idle = globalThis.requestIdleCallback
    ? (fn) => requestIdleCallback(fn, { timeout: 1000 })
    : (fn) => setTimeout(fn, 200);
  const bootText = bootstrap?.raw ?? bootstrap?.data;
  const recoveryCopy = keepRecovery(editor, {
    store: recovery, journal, serialize: projectPieces, idle, size: typeof bootText === 'string' ? bootText.length : 0,
    notify: (text) => notices.show(text, { error: true }),
  });
  window.addEventListener('pagehide', () => {
    recoveryCopy.flush();
    // A page that lived to be closed did not die starting.
    if (!safe && !start.placeholder) guard.clear(guarded);
  }, { signal });
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') recoveryCopy.flush(); }, { signal });

  const registry = new CommandRegistry();
  const layerList = new LayerList(shell.layers, editor);
  const pageList = new PageList(shell.pages, shell.pageActions, editor, registry);
  sectionActions(shell.layerActions, editor, registry, LAYER_ACTIONS);
  const inspector = new Inspector(shell.inspector, editor, registry, {
    faces: desktop.available ? (family) => desktop.fontFaces(family) : null,
    // The code editor loads when first asked for, like the other dialogs.
    editCode: async (layerId) => (await import('./code/code-dialog.js'))
      .openCodeDialog({ editor, layerId, notify: (text) => notices.show(text, { error: true }) }),
    recent: () => [...shell.recentColours.querySelectorAll('option')].map((option) => option.value),
  });
  zoomFooter(shell.footer, editor);
  const textSearch = new TextSearch(editor, registry);
  const missingFonts = new MissingFonts(editor, notices);
  const webFonts = new WebFonts();
  const lateFonts = new LateFonts(editor, desktop, { exports: webFonts });
  const ui = createUi({ editor, notices, recentColours: shell.recentColours, storage, desktop, textSearch, layerList, inspector, missingFonts, lateFonts, canvas: shell.canvas, signal });
  loadWebFonts({ editor, webFonts, notices });
  const files = new Files({ editor, host: desktop, ui, fonts: webFonts });
  registry.registerAll(pageCommands({ editor, host: desktop, files, ui }));
  const assetsPanel = new AssetsPanel(shell.assets, editor, { exportAssets: () => ui.openAssets(files) });
  const sidebar = sidebarTabs(shell.sidebarTabs, [
    { name: 'Layers', panel: shell.layersPanel },
    { name: 'Assets', panel: shell.assets, onShow: () => assetsPanel.render() },
  ]);
  // Brand documents open on their assets.
  const brandOnAssets = () => { if (editor.doc.workspace === 'brand') sidebar.select('Assets'); };
  brandOnAssets();
  editor.subscribe((change) => { if (change.loaded) brandOnAssets(); });
  // The motion panel and the video writers load when first asked for.
  let timeline = null;
  const motionPanel = async () => {
    if (timeline?.open) return timeline;
    const { MotionTimeline } = await import('./view/motion-timeline.js');
    const exportAnimation = async (format, options) =>
      (await import('./export/video/animation-export.js')).exportAnimation({ editor, saveFile: (name, base64) => files.saveFile(name, base64), format, fonts: webFonts, ...options });
    timeline = new MotionTimeline(root, editor, exportAnimation);
    return timeline;
  };
  ui.toggleMotion = async () => {
    if (timeline?.open) timeline.close();
    else await motionPanel();
    return true;
  };
  ui.exportAnimation = async () => {
    const { NO_MOTION, readMotion } = await import('./model/motion.js');
    if (!readMotion(editor.page)) {
      ui.notify(NO_MOTION);
      return false;
    }
    (await motionPanel()).showExport();
    return true;
  };
  ui.run = (id) => registry.run(id);
  pageList.onRename = (pageId) => ui.renamePage(pageId);
  new Toolbar(shell.toolbar, editor, registry);
  shell.toolbar.append(missingFonts.element);
  shell.toolbar.append(new SiteBar(editor, desktop, signal, (name, base64) => files.saveFile(name, base64)).element);
  const shaders = new ShaderPainter();
  usePaintRasters(shaders);
  signal.addEventListener('abort', () => shaders.dispose());
  const canvasView = new CanvasView(shell.canvas, editor, { rasters: shaders });
  mountPlugins({ editor, registry, storage });
  mountWidgets({ editor, registry, storage, notify: ui.notify, container: shell.canvas, canvas: canvasView.element });
  bindKeyboard({ editor, registry, desktop, ui, signal });
  const unwatchModal = onModalChange((shown) => editor.setDialog(shown));
  signal.addEventListener('abort', unwatchModal);
  if (safe) {
    safeModeBanner(root, () => {
      guard.clear(guarded);
      restart();
    });
  }
  if (start.notice) notices.show(start.notice, { error: true });
  if (replayed > 0) notices.show(RECOVERED_EDITS);
  loading.remove();
  markShown();
  markInteractions(window, editor);

  let settled = () => {};
  signal.addEventListener('abort', () => {
    settled();
    recoveryCopy.flush();
    recoveryCopy.stop();
    root.replaceChildren();
  });
  const accepted = await desktop.connect({ editor, registry, files, answerNative: nativeRequests({ editor, files, ui }), ui });
  if (signal.aborted) return;
  if (accepted && !safe && !start.placeholder) settled = guard.accepted(guarded);
  ui.refreshFonts();
  // The font catalogue waits until the document has been painted.
  requestAnimationFrame(() => setTimeout(() => ui.loadCatalogs(), 0));
}
