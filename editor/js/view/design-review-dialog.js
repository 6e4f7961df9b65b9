// The review of a dropped design file (PDF or ".sketch"): the dialog opens
// at once while the file's worker reads it, says what was found, and its
// open control becomes usable only once the reading succeeded.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { describeDesign } from '../model/design-import.js';

const TEXTS = {
  pdf: { title: 'Import PDF', open: 'Open PDF pages as project', cancel: 'Cancel PDF import' },
  sketch: { title: 'Import Sketch file', open: 'Open editable project', cancel: 'Cancel Sketch import' },
};

// Resolves to what `read` () resolves to once the person opens it, or null
// when cancelled (a failed reading can only be cancelled).
export function reviewDesignFile(kind, fileName, read) {
  const texts = TEXTS[kind];
  return new Promise((resolve) => {
    let result = null;
    let answer = null;
    const summary = h('p', { class: 'design-review-summary', 'aria-live': 'polite', text: `Reading ${fileName}…` });
    const open = h('button', { type: 'submit', class: 'primary', text: texts.open, onclick: () => {
      answer = result;
      dialog.close();
    } });
    open.disabled = true;
    const dialog = openDialog({
      title: texts.title,
      className: 'design-review-dialog',
      body: [
        summary,
        h('div', { class: 'button-row' }, [h('button', { type: 'button', text: texts.cancel, onclick: () => dialog.close() }), open]),
      ],
      onClose: () => resolve(answer),
    });
    Promise.resolve().then(read).then((value) => {
      result = value;
      summary.textContent = `${fileName}: ${describeDesign(value)}`;
      open.disabled = false;
    }, (error) => {
      summary.textContent = `${fileName} cannot be imported: ${error instanceof Error ? error.message : error}`;
    });
  });
}
