// Commands that make packages and sites: the prototype share dialog, the
// prototype played in the window, and a new site document opened in a
// window of its own.

import { serializeProject } from '../model/document.js';
import { newSiteDocument } from '../model/site.js';

export function packageCommands({ editor, host, files }) {
  return {
    'share-prototype': async () => (await import('../view/prototype-share.js')).openPrototypeShare({ editor, files, host }),
    'play-prototype': async () => (await import('../view/prototype-player.js')).openPrototypePlayer({ editor, files }),
    'new-site': async () => (await host.openDocument(serializeProject(newSiteDocument(editor.ids)))) === true,
  };
}
