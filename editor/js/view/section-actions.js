// Small icon buttons in a sidebar section's heading, each running a command
// and enabled by a test of the editor's state.

import { h } from './dom.js';

export function sectionActions(container, editor, registry, actions) {
  const buttons = actions.map(({ id, label, glyph, enabled = () => true }) => {
    const button = h('button', { type: 'button', class: 'icon-button', 'aria-label': label, title: label, text: glyph, onclick: () => registry.run(id) });
    return { button, enabled };
  });
  container.append(...buttons.map((b) => b.button));
  const update = () => {
    for (const { button, enabled } of buttons) button.disabled = !enabled(editor);
  };
  editor.subscribe(update);
  update();
}

const pageIndex = (editor) => editor.doc.pages.findIndex((p) => p.id === editor.pageId);

export const PAGE_ACTIONS = [
  { id: 'previous-page', label: 'Previous page', glyph: '‹', enabled: (e) => pageIndex(e) > 0 },
  { id: 'next-page', label: 'Next page', glyph: '›', enabled: (e) => pageIndex(e) < e.doc.pages.length - 1 },
  { id: 'rename-page', label: 'Rename page', glyph: '✎' },
  { id: 'delete-page', label: 'Delete page', glyph: '−', enabled: (e) => e.doc.pages.length > 1 },
];

export const LAYER_ACTIONS = [
  { id: 'select-all', label: 'Select all layers', glyph: '⊞', enabled: (e) => e.page.nodes.length > 0 },
  { id: 'deselect', label: 'Select no layer', glyph: '⊟', enabled: (e) => e.selection.length > 0 },
  { id: 'rename', label: 'Rename layer', glyph: '✎', enabled: (e) => e.selection.length === 1 },
  { id: 'local-plugins', label: 'Local plugins', glyph: '⧉' },
  { id: 'local-widgets', label: 'Local widgets', glyph: '▦' },
];
