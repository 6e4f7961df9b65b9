// An archive built while its dialog is up and handed to the desktop on
// request: `save` stays disabled until `build` has made {name, bytes}, and
// `status` tells what happened, naming the package as `what`.

import { bytesToBase64 } from '../model/base64.js';
import { savedThrough } from '../model/save-outcome.js';

const messageOf = (error) => (error instanceof Error ? error.message : String(error));

export function offerArchive({ save, status, host, saveFile = savedThrough(host), what, build, ready = (archive) => `Ready to save as ${archive.name}.` }) {
  let archive = null;
  save.disabled = true;
  const built = build().then((made) => {
    archive = made;
    status.textContent = ready(made);
    save.disabled = false;
  }, (error) => {
    status.textContent = `The ${what} could not be built: ${messageOf(error)}`;
  });
  save.addEventListener('click', async () => {
    if (!archive) return;
    save.disabled = true;
    try {
      const outcome = await saveFile(archive.name, bytesToBase64(archive.bytes));
      status.textContent = outcome.saved ? `Saved ${outcome.name}.` : outcome.notice ?? `The ${what} was not saved.`;
    } catch (error) {
      status.textContent = `The ${what} was not saved: ${messageOf(error)}`;
    } finally {
      save.disabled = false;
    }
  });
  return built;
}
