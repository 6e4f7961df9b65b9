// A deck the page writes opens in LibreOffice Impress: converted to PDF
// headless, it has one page per slide and shows the slides' words. Impress
// gets a profile folder of its own, so it neither reads nor writes the
// user's, and a bounded time.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deckParts } from '../../editor/js/export/pptx.js';
import { buildZip } from '../../editor/js/export/zip-writer.js';
import { TEMPLATES, templateDocument } from '../../editor/js/model/templates.js';
import { counterIds } from '../../editor/js/model/ids.js';

const dir = mkdtempSync(join(tmpdir(), 'zorla-deck-office-'));
let failed = false;
const fail = (message) => { console.log(`FAIL: ${message}`); failed = true; };
try {
  const doc = templateDocument(TEMPLATES.find((t) => t.workspace === 'slides'), counterIds());
  const slides = doc.pages[0].nodes.filter((layer) => layer.type === 'frame' && !layer.parentId).length;
  const deck = join(dir, 'Deck.pptx');
  writeFileSync(deck, await buildZip(deckParts(doc)));
  execFileSync('timeout', ['-k', '10', '150', 'soffice', `-env:UserInstallation=${pathToFileURL(join(dir, 'profile')).href}`,
    '--headless', '--norestore', '--convert-to', 'pdf', '--outdir', dir, deck], { stdio: 'pipe' });
  const info = execFileSync('pdfinfo', [join(dir, 'Deck.pdf')], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s*(\d+)$/m.exec(info)?.[1]);
  console.log(`Deck.pptx (${slides} slides) -> Deck.pdf: ${pages} pages, ${/^Page size:.*$/m.exec(info)?.[0]}`);
  if (pages !== slides) fail(`${pages} PDF pages for ${slides} slides`);
  const words = execFileSync('pdftotext', [join(dir, 'Deck.pdf'), '-'], { encoding: 'utf8' });
  for (const layer of doc.pages[0].nodes.filter((l) => l.type === 'text')) {
    if (!words.includes(layer.text.split('\n')[0])) fail(`the PDF lacks the text "${layer.text}"`);
  }
} catch (error) {
  fail(`${error.message}${error.stderr ? `: ${error.stderr}` : ''}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
if (!failed) console.log('PASS: Impress opens the deck with one page per slide');
process.exit(failed ? 1 : 0);
