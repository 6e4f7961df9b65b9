// The motion panel: what the shown page's motion holds, and the section that
// exports it as a video. The "motion" command opens and closes it.

import { h } from './dom.js';
import { iconButton } from './icons.js';
import { readMotion } from '../model/motion.js';

export const VIDEO_FORMATS = [['mp4', 'MP4'], ['webm', 'WebM']];

function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

// `exportAnimation(format, {onProgress, signal})` resolves to a status text
// once the file was handed to the desktop (or throws).
export class MotionTimeline {
  #editor;
  #exportAnimation;
  #unsubscribe;
  #summary;
  #tracks;
  #button;
  #status;
  #format;
  #details;
  #progress;
  #cancel;
  #running = null;
  #busy = false;
  #shown = null;
  element;

  constructor(parent, editor, exportAnimation) {
    this.#editor = editor;
    this.#exportAnimation = exportAnimation;
    this.#summary = h('p', { class: 'motion-summary' });
    this.#tracks = h('ul', { class: 'motion-tracks', 'aria-label': 'Motion tracks' });
    const format = h('select', { 'aria-label': 'Animation export format' },
      VIDEO_FORMATS.map(([value, label]) => h('option', { value, text: label })));
    this.#format = format;
    this.#button = h('button', { type: 'button', text: 'Export animation', onclick: () => this.#export(format.value) });
    this.#status = h('p', { class: 'animation-export-status', role: 'status' });
    this.#progress = h('progress', { class: 'animation-export-progress', 'aria-label': 'Animation export progress', max: 1, value: 0, hidden: true });
    this.#cancel = h('button', { type: 'button', text: 'Cancel', hidden: true, onclick: () => this.#running?.abort() });
    this.element = h('section', { class: 'motion-timeline', role: 'region', 'aria-label': 'Motion' }, [
      h('div', { class: 'section-head' }, [
        h('h2', { text: 'Motion' }),
        iconButton({ label: 'Close motion', name: 'close', className: 'motion-close', onclick: () => this.close() }),
      ]),
      this.#summary,
      this.#tracks,
      this.#details = h('details', { class: 'animation-export' }, [
        h('summary', { text: 'Video export' }),
        h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Format' }), format]),
        h('div', { class: 'button-row' }, [this.#button, this.#cancel]),
        this.#progress,
        this.#status,
      ]),
    ]);
    // Edits elsewhere on the page leave the panel alone: it is redrawn when
    // the page shown or its motion changes.
    this.#unsubscribe = editor.subscribe((change) => {
      if (!(change.document || change.page)) return;
      const page = this.#editor.page;
      if (page?.id !== this.#shown.id || page?.motion !== this.#shown.motion) this.#render();
    });
    this.#render();
    parent.append(this.element);
  }

  get open() { return this.element.isConnected; }

  close() {
    this.#running?.abort();
    this.#unsubscribe();
    this.element.remove();
  }

  // Opens the video export section with the format list focused.
  showExport() {
    this.#details.open = true;
    this.#format.focus();
  }

  #render() {
    const page = this.#editor.page;
    this.#shown = { id: page?.id, motion: page?.motion };
    const motion = readMotion(page);
    this.#button.disabled = this.#busy || !motion;
    if (!motion) {
      this.#summary.textContent = 'This page has no motion.';
      this.#tracks.replaceChildren();
      return;
    }
    this.#summary.textContent = `${motion.duration} s at ${motion.fps} frames per second${motion.loop ? ', looping' : ''}, ${plural(motion.tracks.length, 'track')}`;
    const tracked = new Set(motion.tracks.map((track) => track.nodeId));
    const names = new Map(page.nodes.filter((layer) => tracked.has(layer.id)).map((layer) => [layer.id, layer.name ?? layer.id]));
    this.#tracks.replaceChildren(...motion.tracks.map((track) => h('li', {
      text: `${names.get(track.nodeId) ?? track.nodeId}: ${track.property}, ${plural(track.keyframes.length, 'keyframe')}`,
    })));
  }

  async #export(format) {
    if (this.#busy) return;
    this.#busy = true;
    const running = new AbortController();
    this.#running = running;
    this.#render();
    this.#status.textContent = 'Exporting the animation…';
    this.#progress.value = 0;
    this.#progress.hidden = false;
    this.#cancel.hidden = false;
    const onProgress = (done, total) => {
      this.#progress.value = total > 0 ? done / total : 0;
      this.#status.textContent = `Encoding frame ${done} of ${total}…`;
    };
    try {
      this.#status.textContent = await this.#exportAnimation(format, { onProgress, signal: running.signal });
    } catch (error) {
      this.#status.textContent = running.signal.aborted
        ? 'The animation export was cancelled'
        : `The animation export failed: ${error instanceof Error ? error.message : error}`;
    } finally {
      this.#running = null;
      this.#busy = false;
      this.#progress.hidden = true;
      this.#cancel.hidden = true;
      this.#render();
    }
  }
}
