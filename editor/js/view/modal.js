// The page's modal dialogs, the top one last. While one is up, keys and
// clipboard gestures stay out of the document behind it, the focus stays
// inside it (Tab wraps round its controls) and Escape closes it; whoever
// listens (the page's menu state) hears when the first opens and the last
// closes; work the window asks for meanwhile waits until then (afterModal).
// Loaded at start-up: the dialogs themselves load when first used.

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])';

const open = [];
const listeners = new Set();
// Work held back until the last modal dialog closes, oldest first.
const held = [];
let bound = null;

// The document behind a dialog is not changed from under it.
export const COMMAND_WAITS = 'A dialog is open. The menu command will run when you close it.';
export const RESTORE_WAITS = 'A dialog is open. The version will be restored when you close it.';

export function modalShown() {
  return open.length > 0;
}

// Runs `task` now when no modal dialog is up; else calls `tell` (which says
// why it waits) and runs it once the last dialog closes. Resolves to what
// the task gives.
export function afterModal(task, tell = () => {}) {
  if (open.length === 0) return task();
  tell();
  return new Promise((resolve, reject) => {
    held.push(async () => {
      try {
        resolve(await task());
      } catch (error) {
        reject(error);
      }
    });
  });
}

// One after another, each once the one before has finished: a restore and
// a command that came after it keep their order. A task may open a dialog
// again; what is left then waits for that one.
let running = false;
async function runHeld() {
  if (running) return;
  running = true;
  while (held.length > 0 && open.length === 0) await held.shift()();
  running = false;
}

// `listener(shown)` runs when the first modal dialog opens and when the last closes.
export function onModalChange(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// The controls of `element` that take the focus, in order.
export function focusableIn(element) {
  return [...element.querySelectorAll(FOCUSABLE)].filter((node) => !node.disabled && !node.closest('[hidden]'));
}

const top = () => open[open.length - 1];
const inside = (node) => node instanceof Node && top().element.contains(node);

function keydown(event) {
  const dialog = top();
  if (event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    dialog.close();
    return;
  }
  if (event.key === 'Tab') {
    const controls = focusableIn(dialog.element);
    if (controls.length === 0) return event.preventDefault();
    const at = controls.indexOf(document.activeElement);
    const wrap = event.shiftKey ? (at <= 0 ? controls[controls.length - 1] : null) : (at === -1 || at === controls.length - 1 ? controls[0] : null);
    if (wrap) {
      event.preventDefault();
      wrap.focus();
    }
    return;
  }
  // A key that lands outside the dialog is no one's: not a tool, not a nudge.
  if (!inside(event.target)) {
    event.preventDefault();
    event.stopPropagation();
  }
}

// The page's own clipboard handling would copy or paste layers behind the
// dialog; a text field's own copy and paste still happen.
function clipboard(event) {
  event.stopImmediatePropagation();
}

function focusin(event) {
  if (!inside(event.target)) (focusableIn(top().element)[0] ?? top().element).focus();
}

function listen(doc, on) {
  const method = on ? 'addEventListener' : 'removeEventListener';
  doc[method]('keydown', keydown, true);
  doc[method]('focusin', focusin, true);
  for (const type of ['copy', 'cut', 'paste']) doc[method](type, clipboard, true);
}

function changed() {
  for (const listener of [...listeners]) listener(open.length > 0);
}

// Makes `dialog` ({ element, close }) the top modal dialog until the returned
// function is called.
export function holdModal(dialog) {
  open.push(dialog);
  if (open.length === 1) {
    bound = dialog.element.ownerDocument;
    listen(bound, true);
    changed();
  }
  return () => {
    const at = open.indexOf(dialog);
    if (at === -1) return;
    open.splice(at, 1);
    if (open.length > 0) return;
    listen(bound, false);
    bound = null;
    changed();
    runHeld();
  };
}
