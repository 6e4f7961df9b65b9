// The frame of the editor: toolbar, a sidebar with two tabs (pages and
// layers, assets), canvas with its zoom footer, properties and the notice area.

import { h } from './dom.js';

export function mountShell(root) {
  const toolbar = h('header', { class: 'toolbar', role: 'toolbar', 'aria-label': 'Tools' });
  const pages = h('div', { class: 'page-tabs pages-list', role: 'tablist', 'aria-label': 'Pages' });
  const pageActions = h('div', { class: 'section-actions' });
  const layers = h('ul', { class: 'layer-list', 'aria-label': 'Layers' });
  const layerActions = h('div', { class: 'section-actions' });
  const canvas = h('main', { class: 'canvas-area' });
  const footer = h('footer', { class: 'canvas-footer', role: 'group', 'aria-label': 'Zoom' });
  const inspector = h('aside', { class: 'inspector', 'aria-label': 'Properties' });
  const notices = h('div', { class: 'notices', role: 'status', 'aria-live': 'polite' });
  const recentColours = h('datalist', { id: 'recent-colours' });
  const layersPanel = h('div', { class: 'sidebar-panel', role: 'tabpanel', id: 'sidebar-layers', 'aria-label': 'Layers' }, [
    h('section', { class: 'pages' }, [h('div', { class: 'section-head' }, [h('h2', { text: 'Pages' }), pageActions]), pages]),
    h('section', { class: 'layers' }, [h('div', { class: 'section-head' }, [h('h2', { text: 'Layers' }), layerActions]), layers]),
  ]);
  const assets = h('div', { class: 'sidebar-panel assets-panel', role: 'tabpanel', id: 'sidebar-assets', 'aria-label': 'Assets', hidden: true });
  const sidebarTabs = h('div', { class: 'sidebar-tabs', role: 'tablist', 'aria-label': 'Sidebar' });
  root.replaceChildren(
    toolbar,
    h('aside', { class: 'sidebar', 'aria-label': 'Pages and layers' }, [sidebarTabs, layersPanel, assets]),
    canvas,
    footer,
    inspector,
    notices,
    recentColours,
  );
  keepRowsFixed(root, toolbar, footer);
  return { toolbar, pages, pageActions, layers, layerActions, canvas, footer, inspector, notices, recentColours, sidebarTabs, layersPanel, assets };
}

// The grid's rows take the toolbar's and the footer's own heights as fixed
// lengths, measured when they change (a narrow window wraps the toolbar): with
// rows sized by content, every change in a panel lays the whole grid out again,
// and the engine repaints all of the canvas's drawing each time. The rows are
// set on the grid alone: a custom property there would restyle every element
// of the drawing.
function keepRowsFixed(root, toolbar, footer) {
  if (typeof ResizeObserver !== 'function') return;
  const rows = new ResizeObserver(() => {
    const [bar, foot] = [toolbar, footer].map((element) => element.getBoundingClientRect().height);
    if (!(bar > 0 && foot > 0)) return;
    const template = `${bar}px 1fr ${foot}px`;
    if (root.style.gridTemplateRows !== template) root.style.gridTemplateRows = template;
  });
  rows.observe(toolbar);
  rows.observe(footer);
}
