// Small icon buttons in a sidebar section's heading, each running a command
// and enabled by a test of the editor's state.

import { iconButton } from './icons.js';
import { followBesideCanvas, SIDEBAR } from '../marks.js';

export function sectionActions(container, editor, registry, actions) {
  const buttons = actions.map(({ id, label, icon, enabled = () => true }) => {
    const button = iconButton({ label, name: icon, className: 'icon-button', onclick: () => registry.run(id) });
    return { button, enabled };
  });
  container.append(...buttons.map((b) => b.button));
  const state = () => buttons.map(({ enabled }) => (enabled(editor) ? '1' : '0')).join('');
  const update = followBesideCanvas(editor, state, () => {
    for (const { button, enabled } of buttons) button.disabled = !enabled(editor);
  }, SIDEBAR);
  editor.subscribe(update);
  update();
}

const pageIndex = (editor) => editor.doc.pages.findIndex((p) => p.id === editor.pageId);

export const PAGE_ACTIONS = [
  { id: 'previous-page', label: 'Previous page', icon: 'page-previous', enabled: (e) => pageIndex(e) > 0 },
  { id: 'next-page', label: 'Next page', icon: 'page-next', enabled: (e) => pageIndex(e) < e.doc.pages.length - 1 },
  { id: 'rename-page', label: 'Rename page', icon: 'rename' },
  { id: 'delete-page', label: 'Delete page', icon: 'minus', enabled: (e) => e.doc.pages.length > 1 },
];

export const LAYER_ACTIONS = [
  { id: 'select-all', label: 'Select all layers', icon: 'select-all', enabled: (e) => e.page.nodes.length > 0 },
  { id: 'deselect', label: 'Select no layer', icon: 'select-none', enabled: (e) => e.selection.length > 0 },
  { id: 'rename', label: 'Rename layer', icon: 'rename', enabled: (e) => e.selection.length === 1 },
  { id: 'local-plugins', label: 'Local plugins', icon: 'plugins' },
  { id: 'local-widgets', label: 'Local widgets', icon: 'widgets' },
];
