// Small text helpers shared by the model: byte lengths the native side counts,
// the control-character rule project files use, and file-name cleaning.

const encoder = new TextEncoder();

export function utf8Length(text) {
  return encoder.encode(text).length;
}

// Keeps tab, line feed, carriage return and every scalar from U+0020 up,
// except DEL and the C1 controls; stops after `limit` kept scalars.
export function cleanText(text, limit) {
  if (typeof text !== 'string' || limit <= 0) return '';
  let out = '';
  let kept = 0;
  for (const ch of text) {
    if (kept >= limit) break;
    const c = ch.codePointAt(0);
    const ok = c === 0x09 || c === 0x0a || c === 0x0d || (c >= 0x20 && !(c >= 0x7f && c <= 0x9f));
    if (!ok) continue;
    out += ch;
    kept += 1;
  }
  return out;
}

// A file name made from a document name: no path separators or controls,
// no leading dots (hidden files), at most 120 scalars.
export function fileBaseName(name, fallback = 'Untitled') {
  let base = cleanText(String(name ?? ''), 4096)
    .replace(/[\t\n\r]/g, ' ')
    .replace(/[/\\:]/g, '-')
    .trim()
    .replace(/^\.+/, '');
  base = [...base].slice(0, 120).join('').trim();
  return base || fallback;
}
