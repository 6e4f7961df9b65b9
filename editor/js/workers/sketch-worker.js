// Reads a dropped ".sketch" file away from the page: receives { bytes } and
// answers { ok: true, result } with its pages of layers (see
// sketch/read-sketch.js) or { ok: false, error }.

import { readSketch } from './sketch/read-sketch.js';
import { answerRequests } from './worker-messages.js';

answerRequests(self, readSketch);
