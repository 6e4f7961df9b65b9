// Site documents: a design document whose workspace is "site", each page a
// web page whose top-level frames are its sections. A new site starts with a
// home page holding a header, a hero with a call to action and a footer.

import { PROJECT_FORMAT, PROJECT_VERSION } from './document.js';

export const SITE_WORKSPACE = 'site';
export const NEW_SITE_NAME = 'Untitled site';

export function isSite(doc) {
  return doc?.workspace === SITE_WORKSPACE;
}

export function newSiteDocument(ids) {
  const header = ids.layer();
  const hero = ids.layer();
  const footer = ids.layer();
  const layer = (fields) => ({ id: ids.layer(), ...fields });
  return {
    format: PROJECT_FORMAT,
    version: PROJECT_VERSION,
    id: ids.document(),
    name: NEW_SITE_NAME,
    workspace: SITE_WORKSPACE,
    pages: [{
      id: ids.page(),
      name: 'Home',
      nodes: [
        { id: header, type: 'frame', name: 'Header', x: 0, y: 0, width: 1200, height: 80, fill: '#ffffff' },
        layer({ parentId: header, type: 'text', name: 'Logo', x: 40, y: 24, width: 240, height: 32, text: 'My site', fontSize: 24, fontFamily: 'DejaVu Sans', fill: '#1f2430' }),
        { id: hero, type: 'frame', name: 'Hero', x: 0, y: 80, width: 1200, height: 480, fill: '#3b5bdb' },
        layer({ parentId: hero, type: 'text', name: 'Headline', x: 80, y: 200, width: 720, height: 64, text: 'A page that works on its own', fontSize: 48, fontFamily: 'DejaVu Sans', fill: '#ffffff' }),
        layer({ parentId: hero, type: 'rectangle', name: 'Call to action', x: 80, y: 320, width: 200, height: 56, fill: '#f08c00', radius: 8 }),
        { id: footer, type: 'frame', name: 'Footer', x: 0, y: 560, width: 1200, height: 120, fill: '#1f2430' },
        layer({ parentId: footer, type: 'text', name: 'Small print', x: 40, y: 600, width: 480, height: 24, text: 'Made with Zorla', fontSize: 16, fontFamily: 'DejaVu Sans', fill: '#dee2e6' }),
      ],
    }],
  };
}
