// The view's services for commands and desktop requests: notices, pictures,
// dialogs, theme and accent colour.

import { h } from './dom.js';
import { mapPage } from '../model/edits.js';
import { CHECKABLE } from '../model/editor.js';
import { cleanText } from '../model/text.js';
import { SCALES, readPreferences, writePreferences } from '../model/preferences.js';
import { ThemeView } from './theme.js';
import { AccentView } from './accent.js';
import { whileOpening } from './loading.js';
import { withRecentColour } from '../model/recent-colours.js';
import { baselineLabel, catalogFamilies, featureList, loadCatalog, searchFeatures } from '../model/catalogs.js';

// Dialogs, the picture renderer and the SVG review load when first used,
// so the first paint waits for none of them.
const dialogs = () => import('./dialogs.js');
const versions = () => import('./versions-dialog.js');

const PREFERENCE_LABELS = {
  grid: 'Show grid',
  snap: 'Snap to grid',
  rulers: 'Show rulers',
  outlines: 'Outline mode',
  'frame-names': 'Show frame names',
};
// Shown the other way round: checked while the helper may read the document.
const HELPER_LABEL = 'Allow live context for the local MCP helper';

export function createUi({ editor, notices, recentColours, storage, desktop, textSearch, layerList, inspector, missingFonts, lateFonts = null, canvas = null, version = '0.1.0', signal }) {
  const root = document.documentElement;
  let recent = [];
  let exportDialog = null;
  let gallery = null;
  let assetsDialog = null;
  // A dialog that is still up takes the focus instead of a second one opening.
  const shown = (dialog) => {
    if (!dialog?.element.isConnected) return false;
    dialog.element.focus();
    return true;
  };
  const preferences = readPreferences(storage);
  const appearanceListeners = new Set();
  const theme = new ThemeView({
    storage,
    targets: [root, document.getElementById('app')].filter(Boolean),
    media: window.matchMedia?.('(prefers-color-scheme: dark)') ?? null,
    legacy: preferences.theme,
    onChoice: () => { for (const listener of [...appearanceListeners]) listener(); },
  });
  window.addEventListener('storage', (event) => theme.storageChanged(event.key), { signal });
  // The chrome is sized from the root's font size, so a scale enlarges it
  // without zooming the page: the canvas's own hit-testing stays in CSS pixels.
  let scale = preferences.scale;
  const applyScale = () => root.style.setProperty('--ui-scale', String(scale));
  applyScale();
  const accent = new AccentView(root, preferences.accent);
  const save = () => writePreferences(storage, { checked: CHECKABLE.filter((id) => editor.prefs.has(id)), scale, accent: accent.mode });
  editor.subscribe((change) => { if (change.prefs) save(); });

  const ui = {
    notify: (text, options) => notices.show(text, options),
    renderRaster: async (svg, width, height, options) => (await import('../export/raster.js')).renderRaster(svg, width, height, options),
    reviewSvgImport: async (text) => (await import('./svg-import-dialog.js'))
      .reviewSvgImport(text, (message, options) => notices.show(message, options)),
    // A dropped PDF or ".sketch" file, read by `read` while its review shows.
    reviewDesignFile: async (kind, fileName, read) => (await import('./design-review-dialog.js')).reviewDesignFile(kind, fileName, read),
    // The font families texts may be set in (null while unknown).
    fontFamilies: () => missingFonts?.families ?? null,
    setAccent: (hex) => accent.push(hex),
    // Replaces the shown document from a project text by `work`, with the
    // loading indicator over the canvas meanwhile when the text is long.
    opening: (text, name, work) => whileOpening(canvas, text, name, work),
    // The page point under a point of the window's view, such as a drop's.
    pagePoint: (x, y) => {
      const box = canvas ? canvas.getBoundingClientRect() : { left: 0, top: 0 };
      const { zoom, panX, panY } = editor.camera;
      return { x: (x - box.left - panX) / zoom, y: (y - box.top - panY) / zoom };
    },
    // An image's own size, or null when it does not decode. A picture
    // without one (an SVG without width and height) gets a square.
    imageSize: async (url) => {
      const image = new Image();
      image.src = url;
      try {
        await image.decode();
      } catch {
        return null;
      }
      return image.naturalWidth > 0 && image.naturalHeight > 0
        ? { width: image.naturalWidth, height: image.naturalHeight } : { width: 240, height: 240 };
    },
    // An open colour picker takes a sampled colour ({srgb, p3}) for its
    // target; false when none is open.
    pickSampledColour: (sample) => inspector.picker.takeSample(sample),

    // The colour fields offer these as suggestions.
    addRecentColour: (hex) => {
      recent = withRecentColour(recent, hex);
      recentColours.replaceChildren(...recent.map((value) => h('option', { value })));
    },

    refreshFonts: async () => {
      if (!desktop.available) return;
      try {
        const families = await desktop.fonts();
        inspector.setFonts(families);
        missingFonts.setInstalled(families);
        await lateFonts?.setInstalled(families);
      } catch (error) {
        notices.show(`The installed fonts could not be listed: ${error.message}`, { error: true });
      }
    },

    // The font catalogue feeds the inspector's font choices.
    loadCatalogs: async () => {
      try {
        const catalog = catalogFamilies(await loadCatalog(new URL('../../font-catalog.json', import.meta.url)));
        inspector.setCatalog(catalog.map((entry) => entry.family));
      } catch (error) {
        notices.show(`The font catalogue could not be read: ${error.message}`, { error: true });
      }
    },

    openWebFeatures: async () => {
      let features;
      try {
        features = featureList(await loadCatalog(new URL('../../features.json', import.meta.url)));
      } catch (error) {
        notices.show(`The web feature list could not be read: ${error.message}`, { error: true });
        return false;
      }
      const { openDialog } = await dialogs();
      const query = h('input', { type: 'search', 'aria-label': 'Find a web feature', placeholder: 'Find a web feature' });
      const summary = h('p', { class: 'hint' });
      const list = h('ul', { class: 'feature-list', 'aria-label': 'Web features' });
      const show = () => {
        const found = searchFeatures(features, query.value);
        summary.textContent = `${found.length === 200 ? 'First 200' : found.length} of ${features.length} features`;
        list.replaceChildren(...found.map((f) => h('li', {}, [
          h('span', { class: 'feature-name', text: f.name }),
          h('span', { class: `baseline baseline-${f.baseline || 'limited'}`, text: f.since && f.baseline ? `${baselineLabel(f)} since ${f.since}` : baselineLabel(f) }),
        ])));
      };
      query.addEventListener('input', show);
      openDialog({
        title: 'Web Platform Features',
        className: 'web-features-dialog',
        body: [h('p', { text: 'Which web platform features are Baseline: widely available in every major browser, newly available, or limited.' }), query, summary, list],
      });
      show();
      query.focus();
      return true;
    },

    openFind: () => textSearch.open(),

    renameLayer: (id) => layerList.rename(id),

    renamePage: async (pageId) => {
      const page = editor.doc.pages.find((p) => p.id === pageId);
      if (!page) return false;
      const { askName } = await dialogs();
      const name = await askName('Rename page', page.name);
      if (!name) return false;
      return editor.commit(mapPage(editor.doc, pageId, (p) => ({ ...p, name: cleanText(name, 512) })));
    },

    openAbout: async () => {
      const { openDialog } = await dialogs();
      const doc = editor.doc;
      const layers = doc.pages.reduce((n, p) => n + p.nodes.length, 0);
      openDialog({
        title: 'About Zorla',
        className: 'about-dialog',
        body: [
          h('p', { text: `Zorla editor ${version}` }),
          h('p', { text: `${doc.name || 'Untitled'}: ${doc.pages.length} page${doc.pages.length === 1 ? '' : 's'}, ${layers} layer${layers === 1 ? '' : 's'}.` }),
        ],
      });
      return true;
    },

    openPreferences: async () => {
      const { openDialog } = await dialogs();
      openDialog({
        title: 'Preferences',
        className: 'preferences-dialog',
        body: [
          ...Object.entries(PREFERENCE_LABELS).map(([id, label]) => {
            const box = h('input', { type: 'checkbox', checked: editor.prefs.has(id), 'aria-label': label });
            box.addEventListener('input', () => editor.setPref(id, box.checked));
            return h('label', { class: 'check' }, [box, h('span', { text: label })]);
          }),
          (() => {
            const box = h('input', { type: 'checkbox', checked: !editor.prefs.has('live-context-blocked'), 'aria-label': HELPER_LABEL });
            box.addEventListener('input', () => editor.setPref('live-context-blocked', !box.checked));
            return h('label', { class: 'check' }, [box, h('span', { text: HELPER_LABEL })]);
          })(),
          (() => {
            const choices = [['system', 'Match the desktop'], ['light', 'Light'], ['dark', 'Dark']];
            const select = h('select', { 'aria-label': 'Appearance' },
              choices.map(([value, label]) => h('option', { value, text: label, selected: theme.theme === value })));
            select.addEventListener('input', () => theme.choose(select.value));
            return h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Appearance' }), select]);
          })(),
          (() => {
            const choices = [['zorla', 'Zorla blue'], ['system', 'Match the desktop']];
            const select = h('select', { 'aria-label': 'Accent color' },
              choices.map(([value, label]) => h('option', { value, text: label, selected: accent.mode === value })));
            select.addEventListener('change', () => {
              accent.choose(select.value);
              save();
            });
            return h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Accent color' }), select]);
          })(),
          (() => {
            const select = h('select', { 'aria-label': 'Interface scale' },
              SCALES.map((value) => h('option', { value: String(value), text: `${value * 100} %`, selected: scale === value })));
            select.addEventListener('change', () => {
              scale = Number(select.value);
              applyScale();
              save();
            });
            return h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Interface scale' }), select]);
          })(),
        ],
      });
      return true;
    },

    // The saved versions of the project, with the one a version link names.
    openVersionHistory: async (snapshotId = null) => {
      const { versionHistoryDialog } = await versions();
      await versionHistoryDialog({ editor, notify: ui.notify, snapshotId });
      return true;
    },
    saveVersion: async () => {
      const { saveVersionDialog } = await versions();
      saveVersionDialog({ editor, notify: ui.notify });
      return true;
    },

    // The appearance chosen for the page ("light", "dark" or "system"); the
    // window's menus and alerts follow it.
    appearance: () => theme.theme,
    onAppearanceChange: (listener) => appearanceListeners.add(listener),

    toggleTheme: () => {
      theme.toggle();
      return true;
    },

    // The template gallery; a chosen template opens in a new window.
    // Asking while it is open brings the open one forward.
    openTemplates: async () => {
      if (shown(gallery)) return true;
      const { openTemplateGallery } = await import('./template-gallery.js');
      gallery = openTemplateGallery({ ids: editor.ids, open: (raw) => desktop.openDocument(raw), notify: ui.notify });
      return true;
    },

    openAssets: async (files) => {
      if (shown(assetsDialog)) return true;
      const { openAssetsDialog } = await import('./assets-dialog.js');
      assetsDialog = openAssetsDialog({ editor, files });
      return true;
    },

    sharePrototype: async (files) => (await import('./prototype-share.js')).openPrototypeShare({ editor, files, host: desktop }),
    playPrototype: async (files) => (await import('./prototype-player.js')).openPrototypePlayer({ editor, files }),

    // One export dialog: asking while it is open brings it up to date.
    openExport: async (files) => {
      const { ExportDialog } = await import('./export-dialog.js');
      exportDialog ??= new ExportDialog({ editor, files });
      return exportDialog.open();
    },

    openShortcuts: async () => {
      let rows = [];
      try {
        rows = await (await fetch(new URL('../../commands.json', import.meta.url))).json();
      } catch (error) {
        notices.show(`The shortcut list could not be read: ${error.message}`, { error: true });
        return false;
      }
      const menus = [...new Set(rows.map((row) => row[2]))];
      const { openDialog } = await dialogs();
      openDialog({
        title: 'Keyboard Shortcuts',
        className: 'shortcuts-dialog',
        body: menus.map((menu) => h('section', {}, [
          h('h3', { text: menu }),
          h('dl', {}, rows.filter((row) => row[2] === menu && row[3]).flatMap(([, title, , label]) => [h('dt', { text: title }), h('dd', { text: label })])),
        ])),
      });
      return true;
    },

    // The desktop turns this link into a save panel for the helper archive.
    downloadMcpHelper: () => {
      const link = h('a', { href: new URL('../../tessaron-mcp.zip', import.meta.url).href, download: 'tessaron-mcp.zip' });
      document.body.append(link);
      link.click();
      link.remove();
      return true;
    },

    // Set once the commands exist.
    run: () => false,
  };
  return ui;
}
