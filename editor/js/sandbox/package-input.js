// Choosing a package file: a hidden file input and the chosen file's bytes,
// read only when the file is no larger than a package may be.

import { h } from '../view/dom.js';
import { MAX_PACKAGE_BYTES } from './package.js';

// The bytes of a chosen file, or why they were not read.
export async function chosenBytes(file) {
  if (!file) return { ok: false, error: 'No file was chosen.' };
  if (file.size > MAX_PACKAGE_BYTES) return { ok: false, error: 'The package is larger than 1 MB.' };
  try {
    return { ok: true, bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (error) {
    return { ok: false, error: `The package could not be read: ${error instanceof Error ? error.message : error}` };
  }
}

// A hidden file input whose chosen file goes to `take(file)`. The chooser
// opens only while the user's click is being handled, so callers click it
// before anything else happens.
export function packageInput(take) {
  const input = h('input', { type: 'file', accept: '.json,application/json', hidden: true, tabindex: '-1' });
  input.addEventListener('change', () => {
    const file = input.files?.[0] ?? null;
    input.value = '';
    if (file) take(file);
  });
  return input;
}
