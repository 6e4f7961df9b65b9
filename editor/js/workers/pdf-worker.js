// Reads a dropped PDF file away from the page: receives { bytes } (a
// Uint8Array) and answers { ok: true, result } with the pages' drawings
// (see pdf/read-pdf.js) or { ok: false, error }.

import { readPdfDesign } from './pdf/read-pdf.js';
import { answerRequests } from './worker-messages.js';

answerRequests(self, readPdfDesign);
