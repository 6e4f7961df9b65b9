// The design canvas: an SVG whose camera group holds the page's drawing.
// Pointer input selects and moves layers, plain wheel input pans, wheel
// input with Ctrl or Command zooms, and pinch gestures zoom about their
// centre.

import { s } from './dom.js';
import { DrawnLayers } from './drawn-layers.js';
import { colorSpaceOf, pageBackground } from '../model/shapes.js';
import { Pinch, cameraTransform, fitRect, glideStep, panBy, zoomAt } from '../model/camera.js';
import { layerBounds, layerTree } from '../model/geometry.js';
import { drawingBounds } from '../export/svg.js';
import { createLayer } from '../model/layers.js';
import { addLayers, patchLayers, removeLayers } from '../model/edits.js';
import { newSpec } from '../model/block-page.js';
import { DRAWN, addDrawn, dragBox, dropLayers, toolLayer } from '../model/tools.js';
import { SpecEditor } from './block-page-editor.js';
import { h } from './dom.js';
import { APART_ABOVE, frame } from '../marks.js';

const GRID = 8;
// Above this many drawn layers, painting the drawing again costs more than a
// frame: while the camera moves, the canvas moves its painted drawing as one
// composited layer, and the drawing follows the camera once it rests.
export const COMPOSITED_MOVES_ABOVE = 2000;
const REST_MS = 150;

function snap(value, on) {
  return on ? Math.round(value / GRID) * GRID : value;
}

export class CanvasView {
  #editor;
  #svg;
  #drawing = Promise.resolve(true);
  #backdrop;
  #camera;
  #content;
  #drawn;
  #selection;
  #labels;
  #grid;
  #gridPattern;
  #rulers;
  #drag = null;
  #background = null;
  #fitted = false;
  #relevel = null;
  #pinch = new Pinch();
  #specs;
  #textEditor = null;
  #preview;
  #glide = null;
  #gridShown = null;
  #rulersShown = null;
  #glideFrame = null;
  // The camera the drawing was painted at while a move is composited, or null.
  #painted = null;
  #lastMove = 0;
  #movedSince = false;
  #resting = [];
  #shownCamera = null;
  #restBox = null;

  // `rasters` (optional) tells when pictures of paints changed: the layers
  // it names are drawn again.
  constructor(container, editor, { rasters = null } = {}) {
    this.#editor = editor;
    this.#gridPattern = s('pattern', { id: 'zorla-grid', patternUnits: 'userSpaceOnUse', width: GRID, height: GRID }, [
      s('path', { d: `M ${GRID} 0 L 0 0 0 ${GRID}`, fill: 'none', class: 'grid-line' }),
    ]);
    this.#grid = s('rect', { class: 'canvas-grid', width: '100%', height: '100%', fill: 'url(#zorla-grid)' });
    this.#content = s('g', { class: 'canvas-content' });
    this.#drawn = new DrawnLayers(this.#content);
    this.#selection = s('g', { class: 'canvas-selection' });
    this.#camera = s('g', { 'data-camera': '', transform: cameraTransform(editor.camera) }, [this.#content, this.#selection]);
    this.#labels = s('g', { class: 'canvas-labels' });
    this.#preview = s('rect', { class: 'canvas-draw-preview', fill: 'none', stroke: '#4c6ef5', 'stroke-width': '1', 'vector-effect': 'non-scaling-stroke', visibility: 'hidden' });
    this.#selection.after?.(this.#preview);
    this.#svg = s('svg', {
      class: 'canvas', id: 'zorla-design-canvas', 'data-canvas': '', role: 'application', 'aria-label': 'Design canvas', tabindex: '0',
    }, [s('defs', {}, [this.#gridPattern]), this.#grid, this.#camera, this.#labels]);
    // The page's colour sits behind the drawing, not on it: the engine repaints
    // all of an SVG that has a background whenever anything in it changes.
    this.#backdrop = h('div', { class: 'canvas-backdrop', 'aria-hidden': 'true' });
    this.#rulers = {
      top: s('svg', { class: 'ruler ruler-top', 'aria-hidden': 'true' }),
      left: s('svg', { class: 'ruler ruler-left', 'aria-hidden': 'true' }),
    };
    const focusEdges = ['top', 'right', 'bottom', 'left'].map((side) => h('div', { class: `canvas-focus-edge ${side}` }));
    const focusRing = h('div', { class: 'canvas-focus-ring', 'aria-hidden': 'true' }, focusEdges);
    container.append(this.#backdrop, this.#svg, this.#rulers.top, this.#rulers.left, focusRing);
    // Shown by a class on the edges themselves (see the edges' style).
    const showFocus = () => {
      const shown = this.#svg.matches(':focus-visible');
      for (const edge of focusEdges) edge.classList.toggle('shown', shown);
    };
    this.#svg.addEventListener('focus', showFocus);
    this.#svg.addEventListener('blur', showFocus);

    this.#svg.addEventListener('pointerdown', (event) => this.#pointerDown(event));
    this.#svg.addEventListener('pointermove', (event) => this.#pointerMove(event));
    this.#svg.addEventListener('pointerup', (event) => this.#pointerUp(event));
    this.#svg.addEventListener('pointercancel', () => this.#cancelDrag());
    this.#svg.addEventListener('dblclick', (event) => {
      const layer = this.#layerAt(event.target);
      if (layer?.type === 'spec') this.#specs.open(layer.id);
    });
    this.#specs = new SpecEditor(container, editor, {
      place: (layer) => this.#screenBox(layer),
      onClose: () => this.#svg.focus({ preventScroll: true }),
    });
    this.#svg.addEventListener('wheel', (event) => this.#wheel(event), { passive: false });
    this.#svg.addEventListener('gesturestart', (event) => this.#gesture(event));
    this.#svg.addEventListener('gesturechange', (event) => this.#gesture(event));
    this.#svg.addEventListener('gestureend', (event) => this.#gesture(event));
    new ResizeObserver(() => this.#resized()).observe(container);

    editor.subscribe((change) => {
      // A new project is fitted before it is drawn: the drawing depends on the view.
      if (change.loaded) {
        this.#fitted = false;
        this.#fitOnce();
      }
      if (change.document || change.page || change.prefs) this.#drawContent(change);
      // A new drawing is painted where the camera is.
      if (change.loaded) this.#placeCamera();
      if (change.document || change.page || change.selection || change.prefs) this.#drawSelection();
      if (change.prefs) this.#placeCamera();
      else if (change.camera) this.#moveCamera();
      if (change.camera) this.#relevelSoon();
    });
    rasters?.subscribe((ids) => {
      const page = this.#editor.page;
      const shown = new Set(ids.filter((id) => this.#drawn.entry(id)));
      if (shown.size > 0) this.#drawn.update(page.nodes, shown);
    });
    this.#measure();
    // The document the view opens with is drawn as a newly opened one: a
    // large one in slices, what the view shows first.
    this.#drawContent({ loaded: true });
    this.#drawSelection();
    this.#placeCamera();
  }

  get element() { return this.#svg; }
  // Resolves once all of the page's drawing is in: a large one goes in by slices.
  whenDrawn() { return this.#drawing; }
  // The view the drawing follows; text detail catches up once the camera rests.
  get view() { return this.#view(); }

  // The canvas's box on screen, without the transform of a composited move.
  #box() {
    return this.#painted ? this.#restBox : this.#svg.getBoundingClientRect();
  }

  #measure() {
    const box = this.#box();
    if (box.width > 0 && box.height > 0) this.#editor.setViewport(box.width, box.height);
    this.#fitOnce();
  }

  #resized() {
    this.#measure();
    this.#placeCamera();
    this.#relevelSoon();
  }

  // The page area worth drawing in full: the view and half a view around it.
  #view() {
    const { width, height } = this.#editor.viewport;
    if (!(width > 0 && height > 0)) return null;
    const { zoom, panX, panY } = this.#editor.camera;
    return { zoom, x: -(panX + width / 2) / zoom, y: -(panY + height / 2) / zoom, width: (width * 2) / zoom, height: (height * 2) / zoom };
  }

  // The page rectangle the view shows, or null before the canvas has a size.
  #shownRect() {
    const { width, height } = this.#editor.viewport;
    if (!(width > 0 && height > 0)) return null;
    const { zoom, panX, panY } = this.#editor.camera;
    return { x: -panX / zoom, y: -panY / zoom, width: width / zoom, height: height / zoom };
  }

  // Text detail, and a large drawing, follow the camera once it rests: a
  // glide or a pinch keeps the drawing it started with. The camera rests
  // after a whole frame without a move and REST_MS since the last one: on a
  // busy machine a single frame can outlast REST_MS while the camera still
  // moves every frame.
  #relevelSoon() {
    this.#lastMove = performance.now();
    this.#movedSince = true;
    if (this.#relevel !== null) return;
    const check = () => {
      if (this.#movedSince || performance.now() - this.#lastMove < REST_MS) {
        this.#movedSince = false;
        this.#relevel = frame(check);
        return;
      }
      this.#relevel = null;
      if (this.#painted) this.#placeCamera();
      this.#drawn.relevel(this.#view());
      for (const resume of this.#resting.splice(0)) resume();
    };
    this.#relevel = frame(check);
  }

  // After other tasks had their turn, once the camera rests: slices of a
  // drawing wait while the camera moves, so that a move costs no repaint.
  async #whenResting() {
    await new Promise((resume) => setTimeout(resume, 0));
    if (this.#relevel !== null) await new Promise((resume) => this.#resting.push(resume));
  }

  // A camera move: a small drawing is painted again where the camera now is;
  // a large one keeps its painting and the canvas layer is moved and scaled
  // onto the camera, from the camera it was painted at.
  #moveCamera() {
    if (!this.#painted && this.#drawn.size <= COMPOSITED_MOVES_ABOVE) {
      this.#placeCamera();
      return;
    }
    if (!this.#painted) {
      this.#restBox = this.#svg.getBoundingClientRect();
      this.#painted = this.#shownCamera;
    }
    const from = this.#painted;
    const { zoom, panX, panY } = this.#editor.camera;
    const k = zoom / from.zoom;
    this.#svg.style.transform = `translate(${panX - k * from.panX}px, ${panY - k * from.panY}px) scale(${k})`;
    this.#drawRulers(this.#editor.prefs.has('rulers'));
  }

  // Shows the page's drawing once the canvas has a size, without making it a camera jump.
  #fitOnce() {
    const { width, height } = this.#editor.viewport;
    if (this.#fitted || width <= 0 || height <= 0) return;
    this.#fitted = true;
    this.#glide = null;
    const camera = fitRect(drawingBounds(this.#editor.page.nodes), { width, height }, { maxZoom: 1 });
    this.#editor.setCamera(camera ?? { zoom: 1, panX: width / 2, panY: height / 2 });
  }

  // Redraws the page when it was replaced, reordered or drawn another way;
  // otherwise only the layers the edit changed.
  #drawContent(change = null) {
    const page = this.#editor.page;
    const outlines = this.#editor.prefs.has('outlines');
    const space = colorSpaceOf(this.#editor.doc);
    const fresh = !change || change.page || change.loaded || outlines !== this.#drawn.outlines || space !== this.#drawn.space;
    const view = this.#view();
    if (change?.loaded && page.nodes.length > APART_ABOVE) {
      // A project whose drawing takes more than a frame to paint goes in a
      // slice at a time, what the view shows first.
      this.#drawing = this.#drawn.redrawInSlices(page.nodes, { outlines, view, space, shown: this.#shownRect() }, { next: () => this.#whenResting() });
    } else if (fresh || (change.document && !change.layers)) {
      this.#drawn.redraw(page.nodes, { outlines, view, space });
      this.#drawing = Promise.resolve(true);
    } else if (change.document) {
      const edit = change.layers.get(page.id);
      if (edit?.moved) this.#drawn.redraw(page.nodes, { outlines, view, space });
      else if (edit) this.#drawn.update(page.nodes, edit.changed);
    }
    const background = pageBackground(page) ?? '';
    if (this.#background !== background) this.#backdrop.style.backgroundColor = background;
    this.#background = background;
    this.#svg.classList.toggle('outlines', outlines);
  }

  // Each selected layer is outlined twice: a wide light stroke under a thin
  // accent one, so the outline shows on any fill, its own colour included.
  // The outlines have their own group: a selection change leaves the drawing alone.
  #drawSelection() {
    if (this.#editor.selection.length === 0 && !this.#selection.firstChild) return;
    const outlines = this.#editor.selectedLayers.map(layerBounds).filter(Boolean).flatMap((b) => ['selection-halo', 'selection-box']
      .map((tone) => s('rect', { class: tone, x: b.x, y: b.y, width: b.width, height: b.height, 'vector-effect': 'non-scaling-stroke' })));
    this.#selection.replaceChildren(...outlines);
  }

  #placeCamera() {
    const { zoom, panX, panY } = this.#editor.camera;
    if (this.#painted) {
      this.#painted = null;
      this.#svg.style.transform = '';
    }
    this.#shownCamera = this.#editor.camera;
    this.#camera.setAttribute('transform', cameraTransform(this.#editor.camera));
    const prefs = this.#editor.prefs;
    // Each frame of a glide comes here: what is switched off is left alone.
    const grid = prefs.has('grid');
    if (grid) {
      const step = GRID * zoom >= 6 ? GRID : GRID * 8;
      this.#gridPattern.setAttribute('width', step * zoom);
      this.#gridPattern.setAttribute('height', step * zoom);
      this.#gridPattern.setAttribute('x', panX);
      this.#gridPattern.setAttribute('y', panY);
      this.#gridPattern.firstChild.setAttribute('d', `M ${step * zoom} 0 L 0 0 0 ${step * zoom}`);
    }
    if (this.#gridShown !== grid) this.#grid.style.display = grid ? '' : 'none';
    this.#gridShown = grid;
    this.#drawLabels(prefs.has('frame-names'));
    this.#drawRulers(prefs.has('rulers'));
  }

  #drawLabels(on) {
    const { zoom, panX, panY } = this.#editor.camera;
    if (!on && !this.#labels.firstChild) return;
    const frames = on ? layerTree(this.#editor.page.nodes).map((item) => item.layer)
      .filter((layer) => layer.type === 'frame' && layer.visible !== false) : [];
    this.#labels.replaceChildren(...frames.map((frame) => {
      const b = layerBounds(frame);
      return b ? s('text', { class: 'frame-label', x: panX + b.x * zoom, y: panY + b.y * zoom - 6 }, [String(frame.name ?? '')]) : null;
    }).filter(Boolean));
  }

  #drawRulers(on) {
    const { zoom, panX, panY } = this.#editor.camera;
    const { width, height } = this.#editor.viewport;
    if (!on && !this.#rulersShown) return;
    this.#rulersShown = on;
    this.#svg.parentElement?.classList.toggle('with-rulers', on);
    for (const ruler of Object.values(this.#rulers)) ruler.replaceChildren();
    if (!on) return;
    const unit = [10, 50, 100, 500, 1000, 5000].find((u) => u * zoom >= 60) ?? 10000;
    const ticks = (length, pan, horizontal) => {
      const marks = [];
      for (let v = Math.floor(-pan / zoom / unit) * unit; v * zoom + pan <= length; v += unit) {
        const at = v * zoom + pan;
        marks.push(horizontal
          ? s('g', {}, [s('line', { x1: at, y1: 10, x2: at, y2: 18 }), s('text', { x: at + 2, y: 9 }, [String(v)])])
          : s('g', {}, [s('line', { x1: 10, y1: at, x2: 18, y2: at }), s('text', { x: 2, y: at - 2 }, [String(v)])]));
      }
      return marks;
    };
    this.#rulers.top.append(...ticks(width, panX, true));
    this.#rulers.left.append(...ticks(height, panY, false));
  }

  #pagePoint(event) {
    const box = this.#box();
    const { zoom, panX, panY } = this.#editor.camera;
    return { sx: event.clientX - box.left, sy: event.clientY - box.top, x: (event.clientX - box.left - panX) / zoom, y: (event.clientY - box.top - panY) / zoom };
  }

  #layerAt(target) {
    let node = target instanceof Element ? target.closest('[data-node-id]') : null;
    while (node) {
      const layer = this.#drawn.entry(node.getAttribute('data-node-id'))?.layer;
      if (layer && layer.locked !== true) return layer;
      node = node.parentElement?.closest('[data-node-id]') ?? null;
    }
    return null;
  }

  // A layer's box in the canvas area's coordinates.
  #screenBox(layer) {
    const box = layerBounds(layer) ?? { x: 0, y: 0, width: 0, height: 0 };
    const { zoom, panX, panY } = this.#editor.camera;
    return { left: this.#svg.offsetLeft + box.x * zoom + panX, top: this.#svg.offsetTop + box.y * zoom + panY, width: box.width * zoom, height: box.height * zoom };
  }

  #pointerDown(event) {
    if (event.button !== 0 && event.button !== 1) return;
    this.#specs.close();
    this.#textEditor?.blur();
    this.#svg.focus({ preventScroll: true });
    this.#glide = null;
    const point = this.#pagePoint(event);
    const tool = this.#editor.tool;
    if (event.button === 0 && tool !== 'select') {
      // A placed layer's editor opens once the button is up, so the press does not take its focus away.
      event.preventDefault();
      this.#drag = { kind: DRAWN.has(tool) ? 'draw' : 'place', tool, start: point, end: point };
      this.#svg.setPointerCapture(event.pointerId);
      return;
    }
    const layer = event.button === 0 ? this.#layerAt(event.target) : null;
    if (layer) {
      const selection = this.#editor.selection;
      if (event.shiftKey) {
        this.#editor.select(selection.includes(layer.id) ? selection.filter((id) => id !== layer.id) : [...selection, layer.id]);
        return;
      }
      if (!selection.includes(layer.id)) this.#editor.select([layer.id]);
      // With Option held the drag moves a copy and leaves the layers in place.
      this.#drag = { kind: 'move', start: point, dx: 0, dy: 0, copy: event.altKey };
    } else {
      if (event.button === 0 && !event.shiftKey) this.#editor.select([]);
      this.#drag = { kind: 'pan', last: point };
    }
    this.#svg.setPointerCapture(event.pointerId);
  }

  #pointerMove(event) {
    const drag = this.#drag;
    if (!drag || drag.kind === 'place') return;
    const point = this.#pagePoint(event);
    if (drag.kind === 'draw') {
      drag.end = point;
      const box = dragBox(drag.start, point);
      for (const key of ['x', 'y', 'width', 'height']) this.#preview.setAttribute(key, String(box[key]));
      this.#preview.setAttribute('visibility', 'visible');
      return;
    }
    if (drag.kind === 'pan') {
      this.#editor.setCamera(panBy(this.#editor.camera, point.sx - drag.last.sx, point.sy - drag.last.sy));
      drag.last = this.#pagePoint(event);
      return;
    }
    const snapOn = this.#editor.prefs.has('snap');
    drag.dx = snap(point.x - drag.start.x, snapOn);
    drag.dy = snap(point.y - drag.start.y, snapOn);
    this.#shift(drag.dx, drag.dy);
  }

  // Shows the selected layers moved by (dx, dy) before the move is made.
  #shift(dx, dy) {
    const moving = new Set(this.#editor.selection);
    // Children move with their parent's group; only the outermost moving groups shift.
    const movingAbove = (node) => {
      for (let up = node.parentElement?.closest('[data-node-id]'); up; up = up.parentElement?.closest('[data-node-id]')) {
        if (moving.has(up.getAttribute('data-node-id'))) return true;
      }
      return false;
    };
    const translate = dx === 0 && dy === 0 ? '' : `${dx}px ${dy}px`;
    for (const id of moving) {
      const node = this.#drawn.entry(id)?.node;
      if (node && !movingAbove(node)) node.style.translate = translate;
    }
    this.#selection.style.translate = translate;
  }

  #pointerUp(event) {
    const drag = this.#drag;
    this.#drag = null;
    if (this.#svg.hasPointerCapture(event.pointerId)) this.#svg.releasePointerCapture(event.pointerId);
    this.#preview.setAttribute('visibility', 'hidden');
    if (drag?.kind === 'draw') this.#draw(drag.tool, dragBox(drag.start, this.#pagePoint(event)));
    if (drag?.kind === 'place' && drag.tool === 'spec') this.#placeSpec(drag.start);
    if (drag?.kind === 'place' && drag.tool === 'text') this.#placeText(drag.start);
    if (drag?.kind === 'move') this.#shift(0, 0);
    if (drag?.kind === 'move' && (drag.dx !== 0 || drag.dy !== 0)) {
      const editor = this.#editor;
      const dropped = dropLayers(editor.doc, editor.pageId, editor.selection, Math.round(drag.dx * 100) / 100, Math.round(drag.dy * 100) / 100,
        { copy: drag.copy, newId: () => editor.ids.layer() });
      editor.commit(dropped.doc, { selection: dropped.ids });
    }
  }

  // A layer drawn with a tool over `box`; the pointer goes back to selecting.
  #draw(tool, box) {
    const editor = this.#editor;
    editor.setTool('select');
    const layer = toolLayer(tool, { id: editor.ids.layer(), page: editor.page, box });
    editor.commit(addDrawn(editor.doc, editor.pageId, layer), { selection: [layer.id] });
  }

  // A text placed at `at` with its placeholder selected in a field over it.
  #placeText(at) {
    const editor = this.#editor;
    editor.setTool('select');
    const layer = toolLayer('text', { id: editor.ids.layer(), page: editor.page, box: { x: at.x, y: at.y, width: 0, height: 0 } });
    if (!editor.commit(addDrawn(editor.doc, editor.pageId, layer), { selection: [layer.id] })) return;
    this.#editText(layer.id);
  }

  // Edits a text layer in place; Escape or leaving the field keeps what was
  // typed, an emptied text is taken away.
  #editText(id) {
    const editor = this.#editor;
    const layer = editor.page.nodes.find((l) => l.id === id);
    if (!layer) return;
    const box = this.#screenBox(layer);
    const field = h('textarea', { class: 'canvas-text-editor', 'aria-label': 'Edit text', spellcheck: 'false' });
    field.value = layer.text ?? '';
    Object.assign(field.style, { left: `${box.left}px`, top: `${box.top}px`, minWidth: `${box.width}px`, minHeight: `${box.height}px`, fontSize: `${(layer.fontSize ?? 24) * editor.camera.zoom}px` });
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      this.#textEditor = null;
      field.remove();
      const text = field.value;
      if (text === layer.text) return;
      editor.commit(text === '' ? removeLayers(editor.doc, editor.pageId, [id]) : patchLayers(editor.doc, editor.pageId, [id], (l) => ({ ...l, text })));
    };
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      finish();
      this.#svg.focus({ preventScroll: true });
    });
    field.addEventListener('blur', finish);
    this.#svg.parentElement.append(field);
    this.#textEditor = field;
    field.focus({ preventScroll: true });
    field.select();
  }

  // A new spec with its top left corner at `at`, open on its heading.
  #placeSpec(at) {
    const editor = this.#editor;
    editor.setTool('select');
    const id = editor.ids.layer();
    const layer = createLayer('spec', { id, page: editor.page, x: at.x, y: at.y, spec: newSpec() });
    const placed = { ...layer, x: Math.round(at.x), y: Math.round(at.y) };
    if (editor.commit(addLayers(editor.doc, editor.pageId, [placed]), { selection: [id] })) this.#specs.open(id);
  }

  #cancelDrag() {
    if (this.#drag?.kind === 'move') this.#shift(0, 0);
    this.#drag = null;
  }

  #wheel(event) {
    event.preventDefault();
    const point = this.#pagePoint(event);
    const unit = event.deltaMode === 1 ? 16 : 1;
    if (event.ctrlKey || event.metaKey) {
      const from = this.#glide ?? this.#editor.camera;
      this.#glide = zoomAt(from, Math.exp(-event.deltaY * unit * 0.0025), point.sx, point.sy);
      this.#glideSoon();
    } else {
      this.#glide = null;
      this.#editor.setCamera(panBy(this.#editor.camera, -event.deltaX * unit, -event.deltaY * unit));
    }
  }

  // Wheel zoom moves the camera once a frame, easing towards where the
  // notches so far lead: however many events a frame brings, the page draws
  // once, and a single notch shows as a glide, not a jump.
  #glideSoon() {
    if (this.#glideFrame !== null) return;
    this.#glideFrame = requestAnimationFrame(() => {
      this.#glideFrame = null;
      const target = this.#glide;
      if (!target) return;
      const next = glideStep(this.#editor.camera, target);
      if (next === target) this.#glide = null;
      this.#editor.setCamera(next);
      if (this.#glide) this.#glideSoon();
    });
  }

  // The page handles the pinch itself: the view's own zoom must not run.
  #gesture(event) {
    event.preventDefault();
    this.#glide = null;
    if (event.type === 'gesturestart') {
      this.#pinch.start(event.scale);
    } else if (event.type === 'gestureend') {
      this.#pinch.end();
    } else {
      const point = this.#pagePoint(event);
      const camera = this.#pinch.change(this.#editor.camera, event.scale, point.sx, point.sy);
      if (camera !== this.#editor.camera) this.#editor.setCamera(camera);
    }
  }
}
