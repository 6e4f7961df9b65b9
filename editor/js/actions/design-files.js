// Outside design files (PDF, ".sketch") are read in a worker of their own,
// so a hostile or huge file can neither hold up the page nor reach it: the
// page sends the bytes and checks the answer's shape before using it.

import { designProject } from '../model/design-import.js';
import { fileBaseName } from '../model/text.js';

export const DESIGN_KINDS = {
  pdf: { test: (file) => file.type === 'application/pdf' || /\.pdf$/i.test(file.name) },
  sketch: { test: (file) => /\.sketch$/i.test(file.name) },
};

const TIMEOUT_MS = 60_000;

// The kind of design file `file` ({ name, type }) is, or null.
export function designKind(file) {
  return Object.keys(DESIGN_KINDS).find((kind) => DESIGN_KINDS[kind].test(file)) ?? null;
}

const moduleWorker = (kind) => new Worker(new URL(`../workers/${kind}-worker.js`, import.meta.url), { type: 'module' });

// Resolves to the worker's result ({ pages, … }) or rejects with a sentence.
export function readDesignFile(kind, bytes, { makeWorker = moduleWorker, timeoutMs = TIMEOUT_MS } = {}) {
  return new Promise((resolve, reject) => {
    let worker;
    try {
      worker = makeWorker(kind);
    } catch (error) {
      reject(new Error(`The file reader could not start: ${error?.message ?? error}`));
      return;
    }
    const finish = (settle, value) => {
      clearTimeout(timer);
      worker.terminate();
      settle(value);
    };
    const timer = setTimeout(() => finish(reject, new Error('Reading the file took too long.')), timeoutMs);
    worker.onmessage = (event) => {
      const answer = event.data;
      if (answer?.ok === true && answer.result && typeof answer.result === 'object' && Array.isArray(answer.result.pages)) {
        finish(resolve, answer.result);
      } else {
        finish(reject, new Error(typeof answer?.error === 'string' ? answer.error.slice(0, 300) : 'The file reader gave no usable answer.'));
      }
    };
    worker.onerror = (event) => {
      event?.preventDefault?.();
      finish(reject, new Error('The file reader stopped.'));
    };
    worker.postMessage({ bytes }, [bytes.buffer]);
  });
}

// Reviews one dropped design file and, when the person opens it, returns
// the project made from it (null when cancelled or unreadable).
export async function reviewDesignFile({ editor, ui }, kind, file, bytes) {
  const result = await ui.reviewDesignFile(kind, file.name, () => readDesignFile(kind, bytes));
  if (!result) return null;
  const name = fileBaseName(file.name.replace(/\.[^.]*$/, ''), 'Imported design');
  return designProject(result, { name, ids: editor.ids, families: ui.fontFamilies?.() ?? null });
}
