// "Export assets": which assets (the selection's, the page's or all), and
// a button that names how many will be exported. The pictures go into one
// ZIP archive with a manifest, saved through the desktop.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { ASSET_SCOPES, assetCountLabel, assetsIn } from '../model/brand-assets.js';

export function openAssetsDialog({ editor, files }) {
  const scopeNow = () => assetsIn(editor.doc, scope.value, { pageId: editor.pageId, selection: editor.selection });
  const initial = editor.selection.length && assetsIn(editor.doc, 'selection', { pageId: editor.pageId, selection: editor.selection }).length ? 'selection' : 'page';
  const scope = h('select', { 'aria-label': 'Export scope' },
    ASSET_SCOPES.map(([value, label]) => h('option', { value, text: label, selected: value === initial })));
  const exportButton = h('button', { type: 'button', class: 'primary' });
  const result = h('p', { class: 'hint export-result', role: 'status' });
  let busy = false;
  const follow = () => {
    const count = scopeNow().length;
    exportButton.textContent = assetCountLabel(count);
    exportButton.disabled = busy || count === 0;
  };
  scope.addEventListener('change', follow);
  scope.addEventListener('input', follow);
  exportButton.addEventListener('click', async () => {
    const assets = scopeNow();
    if (assets.length === 0) return;
    busy = true;
    follow();
    result.textContent = '';
    try {
      const name = await files.exportAssets(assets);
      if (name !== null) result.textContent = name ? `Exported ${name}.` : 'Exported.';
    } finally {
      busy = false;
      follow();
    }
  });
  const unsubscribe = editor.subscribe((change) => {
    if (change.document || change.selection || change.page) follow();
  });
  const dialog = openDialog({
    title: 'Export assets',
    className: 'assets-dialog',
    body: [
      h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Export' }), scope]),
      h('div', { class: 'button-row' }, [exportButton]),
      result,
    ],
    onClose: unsubscribe,
  });
  follow();
  return dialog;
}
