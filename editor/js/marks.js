// Performance marks that let the page be timed from outside (the page
// benchmark reads them): "zorla-input" when an interaction reaches the page,
// the first one of a frame; "zorla-report" when the window is told a new
// state; "zorla-painted" once the frame after a change has been painted, and
// any work put off to later frames with it;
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

// Above this many layers on a page, repainting all of its drawing takes more
// than a frame: panels rebuilt after a change there wait for frames of their
// own (see `nextFrame`).
export const APART_ABOVE = 500;

// Work put off to frames of its own, in order, each kept until painted; the
// painted mark waits for all of it.
const putOff = [];

// Runs `fn` once the frame that shows the change that asked for it has been
// painted, and after the work put off before it has been painted, so that
// what each changes is painted in a frame of its own: when the engine is
// told of changes far apart in one frame (a panel on either side of the
// canvas), it repaints everything between them, the drawing included, where
// apart each frame repaints only its own part.
export function nextFrame(fn) {
  putOff.push(fn);
  if (putOff.length === 1) afterNextPaint().then(runPutOff);
}

// Draws put off for one region of the window, drawn together in a frame of
// their own (see `nextFrame`); each region gets its own frame. Views side by
// side (the layer list and the buttons above it) share one: what they change
// is one block of the window, where a toolbar's buttons and a sidebar's
// changed together make the engine repaint the drawing between them. A draw
// asked for again before its frame comes runs once.
const regions = new Map();

export function putOffIn(region, draw) {
  let waiting = regions.get(region);
  if (waiting) {
    waiting.add(draw);
    return;
  }
  waiting = new Set([draw]);
  regions.set(region, waiting);
  const run = () => {
    regions.delete(region);
    for (const each of waiting) each();
  };
  nextFrame(run);
}

// `fn` put off to a frame of its own (see `putOffIn`) once, however often the
// returned function is called before that frame comes.
export function putOffOnce(fn) {
  return () => putOffIn(fn, fn);
}

// The regions views beside the canvas share frames by.
export const TOOLBAR = 'toolbar';
export const SIDEBAR = 'sidebar';

// Keeps a view beside the canvas (a toolbar, a row of buttons) following the
// editor without adding to the canvas's frames: `state()` says what it should
// show, as a string, and `draw()` shows it. The returned function, called on
// each change, draws nothing while the state is what was drawn last: in a
// window that opened under a pointer that has not moved since, every button
// enabled or disabled makes the engine repaint all of the drawing. On a large
// page a new state is drawn in a frame of its own after the canvas's,
// together with the other views of its `region` that changed.
export function followBesideCanvas(editor, state, draw, region) {
  let shown = null;
  const drawNow = () => {
    shown = state();
    draw();
  };
  return () => {
    const now = state();
    if (now === shown) return;
    // The first drawing is at once: the view has nothing to show until then.
    if (shown === null || editor.page.nodes.length <= APART_ABOVE) {
      shown = now;
      draw();
      return;
    }
    putOffIn(region, drawNow);
  };
}

// Resolves once the work put off so far has been painted.
export async function putOffPainted() {
  while (putOff.length > 0) await afterNextPaint();
}

function runPutOff() {
  try {
    putOff[0]();
  } finally {
    afterNextPaint().then(() => {
      putOff.shift();
      if (putOff.length > 0) runPutOff();
    });
  }
}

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
    afterNextPaint().then(putOffPainted).then(() => {
      queued = false;
      mark('zorla-painted');
    });
  });
}
