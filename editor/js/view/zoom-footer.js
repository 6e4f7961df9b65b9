// The canvas's footer: the zoom as a percent field with buttons beside it.
// It sits between the canvas and the properties, so the keyboard passes it
// on the way from one to the other.

import { h } from './dom.js';
import { iconButton } from './icons.js';
import { MAX_ZOOM, MIN_ZOOM } from '../model/camera.js';
import { zoomTo } from '../actions/editor-commands.js';

export function zoomFooter(footer, editor) {
  const field = h('input', {
    type: 'number', class: 'zoom-field', 'aria-label': 'Canvas zoom', title: 'Canvas zoom (percent)',
    min: String(MIN_ZOOM * 100), max: String(MAX_ZOOM * 100), step: '1',
  });
  field.addEventListener('change', () => {
    const percent = Number(field.value);
    if (field.value !== '' && Number.isFinite(percent) && percent > 0) zoomTo(editor, percent / 100);
    show(true);
  });
  const button = (factor, label, name) => iconButton({ label, name, className: 'tool', onclick: () => zoomTo(editor, editor.camera.zoom * factor) });
  footer.append(h('span', { class: 'field-label', text: 'Zoom' }), field, button(0.8, 'Zoom the canvas out', 'minus'),
    button(1.25, 'Zoom the canvas in', 'plus'));
  // While focused, the field keeps what is being typed into it.
  const show = (always = false) => {
    if (always || document.activeElement !== field) field.value = String(Math.round(editor.camera.zoom * 100));
  };
  editor.subscribe((change) => { if (change?.camera || change?.loaded) show(); });
  show();
}
