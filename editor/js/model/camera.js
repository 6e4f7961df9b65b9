// The canvas camera: page point p appears at pan + zoom * p. Jumps made by
// commands are remembered so that the user can step back and forward.

export const MIN_ZOOM = 0.02;
export const MAX_ZOOM = 64;

export const initialCamera = Object.freeze({ zoom: 1, panX: 0, panY: 0 });

function clampZoom(zoom) {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

function round(value, places) {
  const f = 10 ** places;
  return Math.round(value * f) / f;
}

function normal(camera) {
  return { zoom: round(camera.zoom, 6), panX: round(camera.panX, 3), panY: round(camera.panY, 3) };
}

// Zooms by a factor while the page point under (sx, sy) stays put.
export function zoomAt(camera, factor, sx, sy) {
  const zoom = clampZoom(camera.zoom * factor);
  const k = zoom / camera.zoom;
  return normal({ zoom, panX: sx - (sx - camera.panX) * k, panY: sy - (sy - camera.panY) * k });
}

// The most a glide changes the zoom in one frame, and the share of what is
// left that each frame covers: a wheel notch eases over several frames
// instead of jumping.
export const GLIDE_MAX_STEP = 1.07;
const GLIDE_SHARE = 0.3;
const GLIDE_REST = 1e-4;

// One frame of a glide from `camera` towards `target`: the camera the frame
// shows, which is `target` itself once the two are close. The zoom turns
// about the one screen point the two cameras share, so the glide ends
// exactly on the target whatever points the notches were turned at.
export function glideStep(camera, target) {
  const k = target.zoom / camera.zoom;
  const logK = Math.log(k);
  if (Math.abs(logK) < GLIDE_REST) {
    const dx = target.panX - camera.panX;
    const dy = target.panY - camera.panY;
    if (Math.hypot(dx, dy) < 0.5) return target;
    return normal({ zoom: target.zoom, panX: camera.panX + dx * GLIDE_SHARE * 2, panY: camera.panY + dy * GLIDE_SHARE * 2 });
  }
  const limit = Math.log(GLIDE_MAX_STEP);
  const logF = Math.max(-limit, Math.min(limit, logK * GLIDE_SHARE));
  if (Math.abs(logK - logF) < GLIDE_REST) return target;
  const sx = (target.panX - k * camera.panX) / (1 - k);
  const sy = (target.panY - k * camera.panY) / (1 - k);
  const step = zoomAt(camera, Math.exp(logF), sx, sy);
  return sameCamera(step, camera) ? target : step;
}

// A pinch: its events report the scale since the pinch began, and each
// usable one zooms by its ratio to the last usable one. A scale that is not
// a finite number above 0 is skipped, so the camera stays finite.
export class Pinch {
  #last = null;

  static usable(scale) {
    return Number.isFinite(scale) && scale > 0;
  }

  start(scale) {
    this.#last = Pinch.usable(scale) ? scale : 1;
  }

  // The camera after a change of the pinch to `scale` about (sx, sy).
  change(camera, scale, sx, sy) {
    if (!Pinch.usable(scale) || !Number.isFinite(sx) || !Number.isFinite(sy)) return camera;
    const last = this.#last ?? 1;
    this.#last = scale;
    return zoomAt(camera, scale / last, sx, sy);
  }

  end() {
    this.#last = null;
  }
}

export function panBy(camera, dx, dy) {
  return normal({ ...camera, panX: camera.panX + dx, panY: camera.panY + dy });
}

// Shows a page rectangle inside a viewport with a margin, at most at `maxZoom`.
export function fitRect(rect, viewport, { margin = 48, maxZoom = 1 } = {}) {
  if (!rect || viewport.width <= 0 || viewport.height <= 0) return null;
  const w = Math.max(rect.width, 1);
  const h = Math.max(rect.height, 1);
  const zoom = clampZoom(Math.min((viewport.width - 2 * margin) / w, (viewport.height - 2 * margin) / h, maxZoom));
  return normal({
    zoom,
    panX: viewport.width / 2 - (rect.x + rect.width / 2) * zoom,
    panY: viewport.height / 2 - (rect.y + rect.height / 2) * zoom,
  });
}

// Keeps the zoom and brings a page point to the middle of the viewport.
export function centreOn(camera, point, viewport) {
  return normal({
    zoom: camera.zoom,
    panX: viewport.width / 2 - point.x * camera.zoom,
    panY: viewport.height / 2 - point.y * camera.zoom,
  });
}

function number(value) {
  return String(Object.is(value, -0) ? 0 : value);
}

// The transform attribute of the canvas's camera group.
export function cameraTransform(camera) {
  return `translate(${number(camera.panX)} ${number(camera.panY)}) scale(${number(camera.zoom)})`;
}

export function sameCamera(a, b) {
  return a.zoom === b.zoom && a.panX === b.panX && a.panY === b.panY;
}

export class CameraHistory {
  #back = [];
  #forward = [];
  #limit;

  constructor(limit = 50) {
    this.#limit = limit;
  }

  // Called with the camera being left by a jump.
  record(camera) {
    this.#back.push(camera);
    if (this.#back.length > this.#limit) this.#back.shift();
    this.#forward = [];
  }

  get canGoBack() { return this.#back.length > 0; }
  get canGoForward() { return this.#forward.length > 0; }

  back(current) {
    if (!this.#back.length) return null;
    this.#forward.push(current);
    return this.#back.pop();
  }

  forward(current) {
    if (!this.#forward.length) return null;
    this.#back.push(current);
    return this.#forward.pop();
  }

  clear() {
    this.#back = [];
    this.#forward = [];
  }
}
