// Shader paints drawn on the GPU: one WebGL 1 context, made when the first
// shader paint is drawn, renders each layer's mesh into a PNG that the
// drawing uses as the layer's fill pattern (canvas and exports alike). While
// the context is lost there are no pictures and layers show their paint's
// own colour; once it is back they are drawn again, pixel for pixel as before.

import { meshGeometry, meshKey, meshShaderOf } from './shader-mesh.js';

const VERTEX = `attribute vec2 position;
attribute vec3 color;
varying vec3 shade;
void main() { shade = color; gl_Position = vec4(position, 0.0, 1.0); }`;
const FRAGMENT = `precision mediump float;
varying vec3 shade;
void main() { gl_FragColor = vec4(shade, 1.0); }`;

// Pixels per layer unit, and the longest side a picture may have.
const SCALE = 2;
const MAX_SIDE = 1024;
// Pictures kept; a page rarely shows more shader layers than this at once.
const KEPT = 48;
// Animated shaders move on at most this often.
const FRAME_MS = 100;

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader) ?? 'shader');
  return shader;
}

export class ShaderPainter {
  #document;
  #canvas = null;
  #gl = null;
  #program = null;
  #buffers = null;
  #pictures = new Map();
  #unavailable = false;
  #listeners = new Set();
  // Layers drawn since the last notice, by id.
  #shown = new Set();
  #animated = new Set();
  #clock;
  #started;
  #timer = null;

  constructor({ document = globalThis.document, clock = () => performance.now() } = {}) {
    this.#document = document;
    this.#clock = clock;
    this.#started = clock();
  }

  // `listener(ids)` runs when the pictures of those layers changed.
  subscribe(listener) {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  // The fill picture of `layer` at `width` × `height` units, a PNG data URL,
  // or null when the layer has no mesh shader or there is no GPU to draw it.
  rasterOf(layer, width, height) {
    const shader = meshShaderOf(layer);
    if (!shader || !(width > 0 && height > 0)) return null;
    this.#shown.add(layer.id);
    let time = shader.time;
    if (shader.animate) {
      this.#animated.add(layer.id);
      this.#tick();
      time += Math.floor((this.#clock() - this.#started) / FRAME_MS) * (FRAME_MS / 1000);
    }
    const factor = Math.min(SCALE, MAX_SIDE / Math.max(width, height));
    const w = Math.max(1, Math.round(width * factor));
    const h = Math.max(1, Math.round(height * factor));
    const key = meshKey(shader, time, w, h);
    const kept = this.#pictures.get(key);
    if (kept) return kept;
    const gl = this.#context();
    if (!gl || gl.isContextLost()) return null;
    const picture = this.#render(gl, shader, time, w, h);
    if (!picture) return null;
    if (this.#pictures.size >= KEPT) this.#pictures.delete(this.#pictures.keys().next().value);
    this.#pictures.set(key, picture);
    return picture;
  }

  dispose() {
    clearTimeout(this.#timer);
    this.#timer = null;
    this.#listeners.clear();
  }

  #notify(ids) {
    if (ids.length === 0) return;
    for (const listener of this.#listeners) listener(ids);
  }

  #context() {
    if (this.#gl || this.#unavailable) return this.#gl;
    const canvas = this.#document.createElement('canvas');
    const gl = canvas.getContext('webgl', { preserveDrawingBuffer: true, antialias: false, alpha: false });
    if (!gl) {
      this.#unavailable = true;
      return null;
    }
    canvas.addEventListener('webglcontextlost', (event) => {
      // Without this the context never comes back.
      event.preventDefault();
      this.#program = null;
      this.#buffers = null;
      this.#pictures.clear();
      this.#renotify();
    });
    canvas.addEventListener('webglcontextrestored', () => this.#renotify());
    this.#canvas = canvas;
    this.#gl = gl;
    return gl;
  }

  // Every layer shown since the last notice is drawn again.
  #renotify() {
    const ids = [...this.#shown];
    this.#shown.clear();
    this.#notify(ids);
  }

  #prepare(gl) {
    if (this.#program) return true;
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
    this.#program = program;
    this.#buffers = { position: gl.createBuffer(), color: gl.createBuffer() };
    return true;
  }

  #render(gl, shader, time, width, height) {
    try {
      if (!this.#prepare(gl)) return null;
    } catch {
      return null;
    }
    const mesh = meshGeometry(shader, time);
    this.#canvas.width = width;
    this.#canvas.height = height;
    gl.viewport(0, 0, width, height);
    gl.useProgram(this.#program);
    const bind = (name, data, size) => {
      const at = gl.getAttribLocation(this.#program, name);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.#buffers[name]);
      gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
      gl.enableVertexAttribArray(at);
      gl.vertexAttribPointer(at, size, gl.FLOAT, false, 0, 0);
    };
    bind('position', mesh.positions, 2);
    bind('color', mesh.colors, 3);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLES, 0, mesh.count);
    if (gl.isContextLost()) return null;
    return this.#canvas.toDataURL('image/png');
  }

  // Animated layers move on a frame at a time while they are drawn.
  #tick() {
    if (this.#timer !== null) return;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      const ids = [...this.#animated];
      this.#animated.clear();
      this.#notify(ids);
    }, FRAME_MS);
  }
}
