// Performance marks that let the page be timed from outside (the page
// benchmark reads them): "zorla-input" when an interaction reaches the page,
// the first one of a frame; "zorla-report" when the window is told a new
// state; "zorla-painted" once the frame after a change has been painted;
// "zorla-bootstrap" and "zorla-document-shown" for opening; the cold-start
// benchmark reads "zorla-modules" (the main module runs) and
// "zorla-bootstrap-resolved". Only the latest of each name is kept.

const canMark = typeof performance !== 'undefined' && typeof performance.mark === 'function';

export function mark(name) {
  if (!canMark) return;
  performance.clearMarks(name);
  performance.mark(name);
}

export const frame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16));

export const afterNextPaint = () => new Promise((resolve) => frame(() => setTimeout(resolve, 0)));

let inputOpen = false;
export function markInput() {
  if (inputOpen) return;
  inputOpen = true;
  mark('zorla-input');
  frame(() => { inputOpen = false; });
}

// Marks the interactions on `target` and the paint after each change of the editor.
export function markInteractions(target, editor) {
  for (const type of ['keydown', 'pointerdown', 'click', 'input', 'change']) {
    target.addEventListener(type, markInput, { capture: true, passive: true });
  }
  let queued = false;
  editor.subscribe((change) => {
    if (queued || !(change.document || change.selection || change.page)) return;
    queued = true;
    afterNextPaint().then(() => {
      queued = false;
      mark('zorla-painted');
    });
  });
}
