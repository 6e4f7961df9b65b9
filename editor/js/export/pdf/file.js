// The PDF file format: numbered objects, streams of bytes, the
// cross-reference table and the trailer.

function decimal(value, digits) {
  if (!Number.isFinite(value)) return '0';
  const text = Math.min(1e9, Math.max(-1e9, value)).toFixed(digits).replace(/(\.\d*?)0+$/, '$1').replace(/\.$/, '');
  return text === '-0' ? '0' : text;
}

// A PDF number: no exponent (PDF has none), no infinities, within what
// readers hold; three decimals at most, or nine for `fine`.
export function num(value) {
  return decimal(value, 3);
}

export function fine(value) {
  return decimal(value, 9);
}

// A text string: a literal in the standard encoding for plain ASCII, else
// UTF-16 with its byte order mark, so any title reads back as written.
export function pdfString(text) {
  if (!/[^\x20-\x7e]/.test(text)) return `(${text.replace(/[()\\]/g, (c) => `\\${c}`)})`;
  let hex = 'FEFF';
  for (let i = 0; i < text.length; i += 1) hex += text.charCodeAt(i).toString(16).toUpperCase().padStart(4, '0');
  return `<${hex}>`;
}

function latin1(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

export class PdfFile {
  // Each object is a dictionary text and, for a stream, its bytes.
  #objects = [];

  // A number for an object written later with `set`.
  reserve() {
    this.#objects.push(null);
    return this.#objects.length;
  }

  set(ref, dictionary, bytes = null) {
    this.#objects[ref - 1] = { dictionary, bytes };
    return ref;
  }

  add(dictionary, bytes = null) {
    return this.set(this.reserve(), dictionary, bytes);
  }

  // A stream of text (content streams) or bytes; `dictionary` without the
  // enclosing brackets and without its length.
  stream(entries, data) {
    const bytes = typeof data === 'string' ? latin1(data) : data;
    return this.add(`<< ${entries ? `${entries} ` : ''}/Length ${bytes.length} >>`, bytes);
  }

  bytes(root, info) {
    const parts = [];
    let length = 0;
    const put = (part) => {
      const bytes = typeof part === 'string' ? latin1(part) : part;
      parts.push(bytes);
      length += bytes.length;
    };
    put('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n');
    const offsets = this.#objects.map((object, i) => {
      const at = length;
      put(`${i + 1} 0 obj\n${object.dictionary}\n`);
      if (object.bytes) {
        put('stream\n');
        put(object.bytes);
        put('\nendstream\n');
      }
      put('endobj\n');
      return at;
    });
    const xref = length;
    put(`xref\n0 ${offsets.length + 1}\n0000000000 65535 f \n`);
    put(offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join(''));
    put(`trailer\n<< /Size ${offsets.length + 1} /Root ${root} 0 R /Info ${info} 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
    const out = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }
}
