// Commands that make packages and sites: the prototype share dialog, the
// prototype played in the window, and a new site document opened in a
// window of its own.

import { serializeProject } from '../model/document.js';
import { newSiteDocument } from '../model/site.js';

export function packageCommands({ editor, host, files, ui }) {
  return {
    'share-prototype': () => ui.sharePrototype(files),
    'play-prototype': () => ui.playPrototype(files),
    'new-site': async () => (await host.openDocument(serializeProject(newSiteDocument(editor.ids)))) === true,
  };
}
