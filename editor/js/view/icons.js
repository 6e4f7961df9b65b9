// The editor's own icons, drawn as inline SVG in the current text colour.
// Controls never rely on a symbol from the desktop's fonts, which may not
// have it; each control carries its name in aria-label, the icon none.

import { h, s } from './dom.js';

// Shapes on a 16 by 16 grid: [tag, attributes]. Strokes unless `fill` is set.
const P = (d) => ['path', { d }];
const R = (x, y, width, height, rx = 0) => ['rect', { x, y, width, height, rx }];
const C = (cx, cy, r) => ['circle', { cx, cy, r }];
const DOT = (cx, cy) => ['circle', { cx, cy, r: 1, fill: 'currentColor', stroke: 'none' }];

const ICONS = {
  undo: [P('M5 4 2 7l3 3'), P('M2.5 7H10a3.5 3.5 0 0 1 0 7H7')],
  redo: [P('m11 4 3 3-3 3'), P('M13.5 7H6a3.5 3.5 0 0 0 0 7h3')],
  frame: [P('M5 1.5v13M11 1.5v13M1.5 5h13M1.5 11h13')],
  rectangle: [R(2, 3.5, 12, 9, 1)],
  ellipse: [C(8, 8, 6)],
  line: [P('M3 13 13 3')],
  text: [P('M3 3.5h10M8 3.5v10M6 13.5h4')],
  duplicate: [R(5, 5, 9, 9, 1), P('M3 11H2V2h9v1')],
  delete: [P('M2.5 4.5h11M6 4.5V2.5h4v2M4 4.5l.8 9h6.4l.8-9')],
  'zoom-out': [C(7, 7, 4.5), P('M10.5 10.5 14 14M5 7h4')],
  'zoom-in': [C(7, 7, 4.5), P('M10.5 10.5 14 14M5 7h4M7 5v4')],
  'zoom-fit': [P('M2 6V2h4M10 2h4v4M14 10v4h-4M6 14H2v-4')],
  'zoom-100': [P('M3.5 4.5 5 3.5v9M11 4.5l1.5-1v9'), DOT(8, 6), DOT(8, 10)],
  'fit-selection': [P('M2 5V2h3M11 2h3v3M14 11v3h-3M5 14H2v-3'), R(5.5, 5.5, 5, 5)],
  previous: [P('M13 8H3M7 4 3 8l4 4')],
  next: [P('M3 8h10M9 4l4 4-4 4')],
  grid: [R(2, 2, 12, 12), P('M6 2v12M10 2v12M2 6h12M2 10h12')],
  rulers: [P('M2 14V2h4v12zM2 4.5h2M2 7h2.5M2 9.5h2M2 12h2.5M6 14h8v-4H6')],
  snap: [C(8, 8, 2), P('M8 1.5V5M8 11v3.5M1.5 8H5M11 8h3.5')],
  outlines: [R(2.5, 2.5, 7, 7), R(6.5, 6.5, 7, 7)],
  'frame-names': [P('M2 6h12v8H2zM2 3.5h6')],
  'missing-font': [P('M1.5 13.5 5 3l3.5 10.5M2.7 10h4.6M12.5 3v6.5'), DOT(12.5, 12.5)],
  find: [C(7, 7, 4.5), P('M10.5 10.5 14 14')],
  export: [P('M8 10V2M5 5l3-3 3 3M3 9v5h10V9')],
  save: [P('M8 2v8M5 7l3 3 3-3M3 11v3h10v-3')],
  shortcuts: [R(1.5, 4, 13, 8, 1), P('M4 7h1M7 7h2M11 7h1M5 9.5h6')],
  'web-features': [C(8, 8, 6), P('M2 8h12M8 2c-2.5 3-2.5 9 0 12M8 2c2.5 3 2.5 9 0 12')],
  theme: [C(8, 8, 6), ['path', { d: 'M8 2a6 6 0 0 1 0 12z', fill: 'currentColor' }]],
  'select-all': [R(2, 2, 12, 12, 1), P('m5 8 2 2 4-4')],
  'select-none': [R(2, 2, 12, 12, 1), P('M5.5 8h5')],
  rename: [P('M10.5 2.5l3 3-8 8H2.5v-3z')],
  plugins: [P('M6 2.5h4v3h3v4h-3v4H6v-4H3v-4h3z')],
  widgets: [R(2, 2, 5, 5, 1), R(9, 2, 5, 5, 1), R(2, 9, 5, 5, 1), R(9, 9, 5, 5, 1)],
  'page-previous': [P('M10 3 5 8l5 5')],
  'page-next': [P('m6 3 5 5-5 5')],
  minus: [P('M3 8h10')],
  plus: [P('M3 8h10M8 3v10')],
  close: [P('m4 4 8 8M12 4l-8 8')],
  'align-left': [P('M2 2v12'), R(4, 4, 9, 3), R(4, 9, 5, 3)],
  'align-center': [P('M8 2v12'), R(3, 4, 10, 3), R(5, 9, 6, 3)],
  'align-right': [P('M14 2v12'), R(3, 4, 9, 3), R(7, 9, 5, 3)],
  'align-top': [P('M2 2h12'), R(4, 4, 3, 9), R(9, 4, 3, 5)],
  'align-middle': [P('M2 8h12'), R(4, 3, 3, 10), R(9, 5, 3, 6)],
  'align-bottom': [P('M2 14h12'), R(4, 3, 3, 9), R(9, 7, 3, 5)],
  front: [P('M3 11H2V2h9v1'), ['rect', { x: 5, y: 5, width: 8, height: 8, fill: 'currentColor' }]],
  forward: [P('M8 13V3M4 7l4-4 4 4')],
  backward: [P('M8 3v10M4 9l4 4 4-4')],
  back: [R(2, 2, 8, 8), P('M12 5h2v9H5v-2')],
  'flip-x': [P('M8 1.5v13M6 4 2 12h4zM10 4l4 8h-4z')],
  'flip-y': [P('M1.5 8h13M4 6l8-4v4zM4 10l8 4v-4z')],
  'rotate-left': [P('M3 3v4h4'), P('M3.5 7A5 5 0 1 1 5 11.5')],
  'rotate-right': [P('M13 3v4H9'), P('M12.5 7A5 5 0 1 0 11 11.5')],
  'rotate-180': [P('M13 3v4H9'), P('M12.5 7A5 5 0 1 0 8 13'), P('M8 11v4')],
  hide: [P('M1.5 8s2.5-4.5 6.5-4.5S14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8z'), C(8, 8, 2), P('M2.5 13.5l11-11')],
  lock: [R(3, 7, 10, 7, 1), P('M5 7V5a3 3 0 0 1 6 0v2')],
};

export const ICON_NAMES = Object.keys(ICONS);

// A new <svg> of the icon `name`; hidden from the accessibility tree, since
// the control it sits in has the name.
export function icon(name) {
  const shapes = ICONS[name];
  if (!shapes) throw new Error(`No icon named ${name}`);
  return s('svg', {
    class: 'icon', viewBox: '0 0 16 16', width: 16, height: 16, 'aria-hidden': 'true', focusable: 'false',
    fill: 'none', stroke: 'currentColor', 'stroke-width': '1.4', 'stroke-linecap': 'round', 'stroke-linejoin': 'round',
  }, shapes.map(([tag, attrs]) => s(tag, attrs)));
}

// A button that shows `name`'s icon and is called `label`.
export function iconButton({ label, name, className, onclick }) {
  return h('button', { type: 'button', class: className, 'aria-label': label, title: label, onclick }, [icon(name)]);
}
