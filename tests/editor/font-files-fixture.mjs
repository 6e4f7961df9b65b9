// The desktop's fontFiles answer for installed families, made here from
// fontconfig's listing as the native side makes it: one file per weight and
// italic pair, OpenType or TrueType, its bytes in base64.

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const OPEN_TYPE = /\.(?:otf|ttf|ttc|otc)$/i;

// fontconfig's weights (0 to 210) as CSS weights, the way the native side reads them.
function cssWeight(fc) {
  const table = [[0, 100], [40, 200], [50, 300], [80, 400], [100, 500], [180, 600], [200, 700], [205, 800], [210, 900]];
  let best = table[0];
  for (const entry of table) if (Math.abs(entry[0] - fc) < Math.abs(best[0] - fc)) best = entry;
  return best[1];
}

export function installedFontFiles(family) {
  let listing = '';
  try {
    listing = execFileSync('fc-list', ['--format', '%{file}|%{index}|%{weight}|%{slant}|%{width}|%{family}\n', `${family}`], { encoding: 'utf8' });
  } catch {
    return [];
  }
  const seen = new Set();
  const files = [];
  for (const line of listing.split('\n').filter(Boolean).sort()) {
    const [file, index, weight, slant, width, families] = line.split('|');
    if (!OPEN_TYPE.test(file) || Number(width) !== 100) continue;
    if (!families.split(',').some((name) => name === family)) continue;
    const key = `${cssWeight(Number(weight))}:${Number(slant) > 0}`;
    if (seen.has(key)) continue;
    seen.add(key);
    files.push({ weight: cssWeight(Number(weight)), italic: Number(slant) > 0, index: Number(index), data: readFileSync(file).toString('base64') });
  }
  return files;
}

const FONTS = new URL('../../editor/fonts/', import.meta.url);

// Font files for the PDF writer outside the page: bundled fonts from the
// bundle, installed ones as the desktop hands them over.
export const testFonts = {
  bundled: (font) => new Uint8Array(readFileSync(fileURLToPath(new URL(font.file, FONTS)))),
  installed: async (family) => installedFontFiles(family),
};
