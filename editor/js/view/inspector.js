// Properties of the selection, or of the page when nothing is selected,
// above an arrange bar that is always there and enabled with a selection.
// The fields come first so that the keyboard reaches them before the bar's
// many buttons.
// Fields apply on every input; typing into one field undoes as one step and
// keeps that field, its caret and its selection while the document follows.

import { h } from './dom.js';
import { iconButton } from './icons.js';
import { mapPage, patchLayers } from '../model/edits.js';
import { colorSpaceOf, swatchColor } from '../model/shapes.js';
import { rgbHex, safeColor } from '../model/color.js';
import { cleanText } from '../model/text.js';
import { layerName } from './layer-list.js';
import { fontChoices } from '../model/catalogs.js';
import { BUNDLED_FONTS } from '../model/web-fonts.js';
import { meshParamsOf, meshShaderOf, withMeshParam } from '../paint/shader-mesh.js';

const CORNERS = [['Shader top left', 'topLeft'], ['Shader top right', 'topRight'], ['Shader bottom left', 'bottomLeft'], ['Shader bottom right', 'bottomRight']];
import { detachPaintStyle, paintStyleOf, setPaint } from '../model/color-styles.js';
import { ColorPicker } from './color-picker.js';
import { APART_ABOVE, putOffOnce } from '../marks.js';

const ARRANGE = [
  [['left', 'Align left', 'align-left'], ['center', 'Align horizontal centers', 'align-center'], ['right', 'Align right', 'align-right'],
    ['top', 'Align top', 'align-top'], ['middle', 'Align vertical centers', 'align-middle'], ['bottom', 'Align bottom', 'align-bottom']],
  [['front', 'Bring to front', 'front'], ['forward', 'Bring forward', 'forward'], ['backward', 'Send backward', 'backward'], ['back', 'Send to back', 'back']],
  [['flip-x', 'Flip horizontal', 'flip-x'], ['flip-y', 'Flip vertical', 'flip-y'],
    ['rotate-left', 'Rotate 90° left', 'rotate-left'], ['rotate-right', 'Rotate 90° right', 'rotate-right'], ['rotate-180', 'Rotate 180°', 'rotate-180']],
  [['hide', 'Hide or show selection', 'hide'], ['lock', 'Lock or unlock selection', 'lock']],
];

// The colour spaces a document's hex colours can be read in. sRGB is the
// absence of the key, so projects that never chose keep their text.
const COLOR_PROFILES = [{ value: 'srgb', label: 'sRGB' }, { value: 'display-p3', label: 'Display P3' }];
// Layer kinds whose fields are made for one layer (see `#subject`).
const OWN_FIELDS = new Set(['text', 'code']);

function withColorProfile(doc, value) {
  const { colorProfile: _, ...rest } = doc;
  return value === 'display-p3' ? { ...rest, colorProfile: 'display-p3' } : rest;
}

function finite(value, { min = -10_000_000, max = 10_000_000 } = {}) {
  const n = Number(value);
  return value !== '' && Number.isFinite(n) ? Math.min(max, Math.max(min, n)) : null;
}

// A colour field shows "#rrggbb"; anything else shows black.
const hex6 = (color) => rgbHex(color) ?? '#000000';

export class Inspector {
  #panel;
  #editor;
  #registry;
  #fonts = ['DejaVu Sans', 'DejaVu Serif', 'DejaVu Sans Mono'];
  #catalog = [];
  #fields = [];
  #labels = [];
  #chips = [];
  #picker;
  // The style the shown layer's fill links to, as its fields show it.
  #linkShown = null;
  #shown = null;
  #idsShown = null;
  // The fields follow the document in a frame of their own.
  #refreshSoon = putOffOnce(() => this.refresh());
  // Each input's current write, so an input kept across renders applies to what is shown now.
  #apply = new WeakMap();
  #kept = null;
  // family -> its installed faces ({label, weight, italic}), [] while asked for.
  #faces = new Map();
  #askFaces;
  #editCode;

  // `faces(family)` resolves with a family's installed faces (the desktop's
  // font message); `editCode(layerId)` opens a code layer's editor;
  // `recent()` lists the recent colours for the colour picker.
  constructor(panel, editor, registry, { faces = null, editCode = null, recent = () => [] } = {}) {
    this.#panel = panel;
    this.#editCode = editCode;
    this.#editor = editor;
    this.#registry = registry;
    this.#askFaces = faces;
    this.#picker = new ColorPicker(editor, { recent });
    // Every commit reports the selection; only other kinds of layers (or a
    // text or code layer, or another page) need new fields, and new fields
    // would take the caret away.
    // On a large page the fields follow in a frame of their own (see `nextFrame`).
    editor.subscribe((change) => {
      if (change.loaded) this.#shown = null;
      if (this.#shown === null) this.render();
      else if (!(change.document || change.selection || change.page)) return;
      else if (editor.page.nodes.length > APART_ABOVE) this.#refreshSoon();
      else if ((change.selection || change.page) && this.#subject() !== this.#shown) this.render();
      else this.refresh();
    });
    this.render();
  }

  get picker() { return this.#picker; }

  setFonts(families) {
    if (Array.isArray(families) && families.length) this.#fonts = families.filter((f) => typeof f === 'string');
    // Installed fonts changed: a family's faces may have too.
    this.#faces.clear();
    this.render();
  }

  // The font catalogue's family names, offered after the installed ones.
  setCatalog(families) {
    this.#catalog = families;
    this.render();
  }

  // What the fields are for: the page shown and the selected layers' kinds,
  // and the ids of text and code layers, whose fields hold more of the layer
  // than its kind (its font's faces, the layer its Edit code opens). Fields
  // for other layers of the same kinds only take new values: on a large page
  // that keeps an insert's frame of fields short.
  #subject() {
    const editor = this.#editor;
    return `${editor.pageId}|${editor.selectedLayers.map((l) => `${OWN_FIELDS.has(l.type) ? `${l.id}:` : ''}${l.type}${meshShaderOf(l) ? ':mesh' : ''}`).join(',')}`;
  }

  #ids() {
    return this.#editor.selection.join(',');
  }

  // Field values follow the document, except in the field being typed into.
  refresh() {
    // A field being typed into belongs to the layers it was shown for.
    if (this.#subject() !== this.#shown || (this.#idsShown !== this.#ids() && this.#panel.contains(document.activeElement))) {
      this.render();
      return;
    }
    this.#idsShown = this.#ids();
    const source = this.#editor.selectedLayers[0] ?? this.#editor.page;
    if (this.#fields.some((field) => !field.fits(source)) || this.#linkKey() !== this.#linkShown) {
      this.render();
      return;
    }
    for (const field of this.#fields) {
      if (field.input !== document.activeElement) field.show(field.read(source));
    }
    for (const label of this.#labels) label.node.textContent = label.text();
    for (const chip of this.#chips) chip.node.style.background = swatchColor(this.#editor.doc, hex6(chip.layer()?.[chip.key]));
  }

  #linkKey() {
    const layers = this.#editor.selectedLayers;
    const style = layers.length === 1 ? paintStyleOf(this.#editor.doc, layers[0]) : null;
    return style ? `${style.id}:${style.name}:${style.color}` : null;
  }

  #label(tag, text) {
    const node = h(tag, { text: text() });
    this.#labels.push({ node, text });
    return node;
  }

  // `listedOnFocus`: a long choice list holds only the choice shown until it
  // is first focused (as it is before it opens or takes a key), since the
  // engine measures every choice whenever such a list is laid out.
  #field(label, { read, write, type = 'text', step, min, max, options, listedOnFocus = false }) {
    const editor = this.#editor;
    const kept = this.#kept?.label === label && this.#kept.input.type === (type === 'select' ? 'select-one' : type) ? this.#kept.input : null;
    let input = kept;
    // A list holding only the choice shown (see `listedOnFocus`) until it is filled.
    let filled = kept !== null || !listedOnFocus;
    if (input) {
      // The input being typed into stays: its value, caret and own undo.
      // New options would reset the choice shown to the first one.
      if (type === 'select') {
        const value = input.value;
        input.replaceChildren(...this.#optionNodes(options));
        input.value = value;
      }
    } else {
      if (type === 'textarea') input = h('textarea', { rows: 3, 'aria-label': label });
      else if (type === 'select' && listedOnFocus) {
        input = h('select', { 'aria-label': label });
        input.addEventListener('focus', () => {
          const value = input.value;
          input.replaceChildren(...this.#optionNodes(options));
          input.value = value;
          filled = true;
        }, { once: true });
      } else if (type === 'select') input = h('select', { 'aria-label': label }, this.#optionNodes(options));
      else input = h('input', { type, 'aria-label': label, step, min, max });
      input.addEventListener(type === 'select' ? 'change' : 'input', () => this.#apply.get(input)?.());
    }
    const values = type === 'select' ? new Set(options.flatMap((o) => (typeof o === 'string' ? [o] : o.options ?? [o.value]))) : null;
    const only = (value) => input.replaceChildren(...this.#optionNodes(value ? [value] : []));
    const field = {
      input, read, label,
      show(value) {
        // Written only when it changes: a new option lays the list out again.
        if (!filled && input.value !== (value ?? '')) only(value);
        input.value = value ?? '';
      },
      // A choice list must hold the value it shows.
      fits: (source) => !values || values.has(read(source)) || !read(source),
    };
    this.#apply.set(input, () => write(input.value, `${label}:${editor.selection.join(',') || editor.pageId}`, input));
    if (!kept) field.show(read(editor.selectedLayers[0] ?? editor.page));
    this.#fields.push(field);
    return h('label', { class: 'field' }, [h('span', { class: 'field-label', text: label }), input]);
  }

  #optionNodes(options) {
    const option = (o) => h('option', { value: o, text: o });
    return options.map((o) => {
      if (typeof o === 'string') return option(o);
      if (o.group) return h('optgroup', { label: o.group }, o.options.map(option));
      return h('option', { value: o.value, text: o.label, 'data-italic': o.italic ? 'true' : 'false' });
    });
  }

  #patch(key, transform) {
    return (value, merge) => {
      const next = transform(value);
      if (next === null || next === undefined) return;
      const editor = this.#editor;
      editor.commit(patchLayers(editor.doc, editor.pageId, editor.selection, (l) => (l[key] === next ? l : { ...l, [key]: next })), { merge });
    };
  }

  // A mesh shader fill's corner colours and bend.
  #shaderFields(layer) {
    if (!meshShaderOf(layer)) return [];
    const editor = this.#editor;
    const param = (name, transform) => (value, merge) => {
      const next = transform(value);
      if (next === null) return;
      editor.commit(patchLayers(editor.doc, editor.pageId, editor.selection, (l) => withMeshParam(l, name, next)), { merge });
    };
    const corners = CORNERS.map(([label, name]) => this.#field(label, {
      type: 'color', read: (l) => hex6(meshParamsOf(l)[name]), write: param(name, (v) => v.toLowerCase()),
    }));
    const bend = this.#field('Shader bend', {
      type: 'number', step: 0.1, min: -2, max: 2,
      read: (l) => String(meshShaderOf(l)?.bend ?? 0), write: param('bend', (v) => finite(v, { min: -2, max: 2 })),
    });
    return [h('div', { class: 'field-grid' }, corners), bend];
  }

  // A paint's hex text and its chip, which opens the colour picker; a fill
  // linked to a colour style names it and offers to detach or edit it.
  #colourFields(label, key) {
    const editor = this.#editor;
    const text = this.#field(label, {
      read: (l) => l[key] ?? '',
      write: (value, merge) => editor.commit(setPaint(editor.doc, editor.pageId, editor.selection, key, value), { merge }),
    });
    const name = `${label} 1`;
    const chip = h('button', {
      type: 'button', class: 'paint-color-chip', 'aria-label': `${name} color picker`, title: `${name} color`,
      onclick: () => this.#picker.openFor(key, name),
    });
    chip.style.background = swatchColor(editor.doc, hex6(editor.selectedLayers[0]?.[key]));
    this.#chips.push({ node: chip, key, layer: () => editor.selectedLayers[0] });
    const row = [h('div', { class: 'paint-row' }, [chip, text])];
    const style = key === 'fill' && editor.selectedLayers.length === 1 ? paintStyleOf(editor.doc, editor.selectedLayers[0]) : null;
    if (style) {
      row.push(h('div', { class: 'style-link' }, [
        h('span', { class: 'paint-color-chip', style: `background: ${swatchColor(editor.doc, style.color)}` }),
        h('span', { class: 'style-link-name', text: style.name }),
        h('button', {
          type: 'button', text: 'Detach style',
          onclick: () => editor.commit(detachPaintStyle(editor.doc, editor.pageId, editor.selection)),
        }),
        h('button', { type: 'button', 'aria-label': `Edit style ${style.name}`, text: 'Edit', onclick: () => this.#picker.editStyle(style.id) }),
      ]));
    }
    return row;
  }

  // The faces of a family once the desktop has named them; asks on first sight.
  #familyFaces(family) {
    if (!this.#askFaces || typeof family !== 'string' || !family) return [];
    const known = this.#faces.get(family);
    if (known) return known;
    this.#faces.set(family, []);
    Promise.resolve(this.#askFaces(family)).then((faces) => {
      const usable = Array.isArray(faces) ? faces.filter((f) => f && typeof f.label === 'string' && Number.isInteger(f.weight)) : [];
      if (!usable.length || this.#faces.get(family)?.length !== 0) return;
      this.#faces.set(family, usable);
      if (this.#editor.selectedLayers[0]?.fontFamily === family) this.render();
    }, () => {});
    return [];
  }

  // A face sets the text's weight and slant together, as one step.
  #faceField(layer) {
    const faces = this.#familyFaces(layer.fontFamily);
    if (!faces.length) return [];
    const editor = this.#editor;
    return [this.#field('Font style', {
      type: 'select',
      options: faces.map((f) => ({ value: String(f.weight), label: f.label, italic: f.italic === true })),
      read: (l) => String(typeof l.fontWeight === 'number' ? l.fontWeight : 400),
      write: (value, merge, input) => {
        const weight = Number(value);
        if (!Number.isInteger(weight)) return;
        const italic = input?.selectedOptions?.[0]?.getAttribute('data-italic') === 'true';
        editor.commit(patchLayers(editor.doc, editor.pageId, editor.selection, (l) => {
          if (l.type !== 'text' || (l.fontWeight === weight && (l.fontStyle === 'italic') === italic)) return l;
          const { fontStyle, ...rest } = l;
          return italic ? { ...rest, fontWeight: weight, fontStyle: 'italic' } : { ...rest, fontWeight: weight };
        }), { merge });
      },
    })];
  }

  #arrangeBar(enabled) {
    return h('div', { class: 'arrange-bar', role: 'toolbar', 'aria-label': 'Arrange' }, ARRANGE.map((group) =>
      h('div', { class: 'button-row' }, group.map(([id, label, name]) => {
        const button = iconButton({ label, name, className: 'tool', onclick: () => this.#registry.run(id) });
        button.disabled = !enabled;
        return button;
      }))));
  }

  // The installed families with the editor's own among them, in the
  // desktop's order (plain comparison), after the layer's own family.
  #fontOptions(current) {
    const have = new Set(this.#fonts.map((f) => f.toLowerCase()));
    const own = BUNDLED_FONTS.map((font) => font.family).filter((family) => !have.has(family.toLowerCase()));
    const families = [...this.#fonts, ...own].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    const installed = [...new Set([current, ...families].filter((f) => typeof f === 'string' && f))];
    const { catalog } = fontChoices(installed, this.#catalog);
    return catalog.length ? [...installed, { group: 'Google Fonts catalogue (not installed)', options: catalog }] : installed;
  }

  render() {
    const editor = this.#editor;
    const layers = editor.selectedLayers;
    const active = document.activeElement;
    // Only fields for the same layers keep their input; others show new values.
    const focused = this.#shown === this.#subject() && this.#idsShown === this.#ids() ? this.#fields.find((f) => f.input === active) : null;
    this.#kept = focused ? { label: focused.label, input: focused.input } : null;
    const caret = focused ? selectionOf(focused.input) : null;
    this.#fields = [];
    this.#labels = [];
    this.#chips = [];
    this.#shown = this.#subject();
    this.#idsShown = this.#ids();
    this.#linkShown = this.#linkKey();
    const content = [];
    if (layers.length === 0) {
      content.push(h('h2', { text: 'Page' }),
        this.#field('Page name', {
          read: (p) => p.name,
          write: (value, merge) => editor.commit(mapPage(editor.doc, editor.pageId, (p) => ({ ...p, name: cleanText(value, 512) })), { merge }),
        }),
        this.#field('Page background', {
          read: (p) => (p.background && typeof p.background === 'object' ? p.background.color ?? '' : ''),
          write: (value, merge) => {
            const color = safeColor(value);
            editor.commit(mapPage(editor.doc, editor.pageId, (p) => {
              const { background, ...rest } = p;
              return color ? { ...rest, background: { visible: true, color } } : rest;
            }), { merge });
          },
        }),
        h('p', { class: 'hint' }, this.#label('span', () => {
          const count = editor.page.nodes.length;
          return `${count} layer${count === 1 ? '' : 's'} on this page`;
        })),
        h('h2', { text: 'Document' }),
        this.#field('Color profile', {
          type: 'select', options: COLOR_PROFILES,
          read: () => colorSpaceOf(editor.doc),
          write: (value) => {
            if (value === colorSpaceOf(editor.doc) || !COLOR_PROFILES.some((p) => p.value === value)) return;
            editor.commit(withColorProfile(editor.doc, value));
          },
        }));
    } else if (layers.length > 1) {
      content.push(h('h2', { text: `${layers.length} layers` }), ...this.#colourFields('Fill', 'fill'));
    } else {
      const layer = layers[0];
      const num = (label, key, options = {}) => this.#field(label, {
        type: 'number', step: options.step ?? 1, min: options.min, max: options.max,
        // An absent rotation or opacity draws as 0 and 1; show what is drawn.
        read: (l) => (typeof l[key] === 'number' ? String(l[key]) : options.absent ?? ''),
        write: this.#patch(key, (v) => finite(v, options)),
      });
      content.push(this.#label('h2', () => layerName(editor.selectedLayers[0] ?? layer)),
        this.#field('Name', { read: (l) => l.name ?? '', write: this.#patch('name', (v) => cleanText(v, 512)) }),
        h('div', { class: 'field-grid' }, [num('X', 'x'), num('Y', 'y'), num('W', 'width', { min: 0 }), num('H', 'height', { min: 0 })]),
        h('div', { class: 'field-grid' }, [num('Rotation', 'rotation', { min: -360, max: 360, absent: '0' }), num('Opacity', 'opacity', { step: 0.05, min: 0, max: 1, absent: '1' })]));
      if (layer.type === 'text') {
        content.push(
          this.#field('Text content', { type: 'textarea', read: (l) => l.text ?? '', write: this.#patch('text', (v) => cleanText(v, 100000)) }),
          // A row of its own: family names are long, and a half-width list cut them.
          this.#field('Font family', {
            type: 'select', options: this.#fontOptions(layer.fontFamily), listedOnFocus: true,
            read: (l) => l.fontFamily ?? '', write: this.#patch('fontFamily', (v) => v || null),
          }),
          h('div', { class: 'field-grid' }, [num('Font size', 'fontSize', { min: 1, max: 2048 }), ...this.#faceField(layer)]));
      }
      if (layer.type === 'code' && this.#editCode) {
        content.push(h('button', { type: 'button', text: 'Edit code', onclick: () => this.#editCode(layer.id) }));
      }
      if (layer.type === 'line' || layer.type === 'arrow') {
        content.push(...this.#colourFields('Stroke', 'stroke'), num('Stroke width', 'strokeWidth', { min: 0, step: 0.5 }));
      } else {
        content.push(...this.#colourFields('Fill', 'fill'), ...this.#shaderFields(layer));
      }
    }
    content.push(this.#arrangeBar(layers.length > 0));
    const kept = this.#kept?.input;
    this.#kept = null;
    this.#panel.replaceChildren(...content);
    // Moving the kept input blurs it; give it back the focus and the caret.
    if (kept?.isConnected && document.activeElement !== kept) {
      kept.focus({ preventScroll: true });
      restoreSelection(kept, caret);
    }
  }
}

// Number and colour inputs have no text selection to keep.
function selectionOf(input) {
  try {
    return input.selectionStart === null ? null : [input.selectionStart, input.selectionEnd, input.selectionDirection];
  } catch {
    return null;
  }
}

function restoreSelection(input, caret) {
  if (!caret) return;
  try {
    input.setSelectionRange(...caret);
  } catch {
    // The input kind has no selection.
  }
}
