// PDF syntax: tokens and the objects they make (numbers, strings, names,
// arrays, dictionaries, references and, in content streams, operators).
// Every container is bounded in depth and size, so no input can make the
// reader recurse or grow without end.

export class Name {
  constructor(name) { this.name = name; }
}

export class Ref {
  constructor(num, gen) {
    this.num = num;
    this.gen = gen;
  }
}

export class Op {
  constructor(op) { this.op = op; }
}

// A literal or hexadecimal string, as its bytes.
export class PdfString {
  constructor(bytes) { this.bytes = bytes; }
}

export const MAX_DEPTH = 32;
const MAX_ITEMS = 100_000;
const MAX_TOKEN = 65_536;

const SPACE = new Set([0, 9, 10, 12, 13, 32]);
const DELIMITERS = new Set([...'()<>[]{}/%'].map((c) => c.charCodeAt(0)));
const DIGIT = /^[+-]?(\d+\.?\d*|\.\d+)$/;
const HEX_DIGIT = /[0-9a-fA-F]/;

export const isSpace = (byte) => SPACE.has(byte);
const isRegular = (byte) => byte !== undefined && !SPACE.has(byte) && !DELIMITERS.has(byte);

function latin1(bytes, from, to) {
  let text = '';
  for (let i = from; i < to; i += 1) text += String.fromCharCode(bytes[i]);
  return text;
}

export class Lexer {
  constructor(bytes, at = 0, end = bytes.length) {
    this.bytes = bytes;
    this.at = at;
    this.end = Math.min(end, bytes.length);
  }

  skipSpace() {
    const { bytes } = this;
    while (this.at < this.end) {
      const byte = bytes[this.at];
      if (SPACE.has(byte)) {
        this.at += 1;
      } else if (byte === 0x25) {
        while (this.at < this.end && bytes[this.at] !== 10 && bytes[this.at] !== 13) this.at += 1;
      } else {
        break;
      }
    }
  }

  // The next token: a number, a Name, a PdfString, an Op (any other word,
  // true, false and null included), one of '[', ']', '<<', '>>', '{', '}',
  // or null at the end.
  next() {
    this.skipSpace();
    const { bytes } = this;
    if (this.at >= this.end) return null;
    const byte = bytes[this.at];
    if (byte === 0x28) return this.#literal();
    if (byte === 0x2f) {
      const start = this.at + 1;
      this.at = start;
      while (this.at < this.end && isRegular(bytes[this.at]) && this.at - start < MAX_TOKEN) this.at += 1;
      return new Name(latin1(bytes, start, this.at).replace(/#([0-9a-fA-F]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))));
    }
    if (byte === 0x3c) {
      if (bytes[this.at + 1] === 0x3c) {
        this.at += 2;
        return '<<';
      }
      return this.#hex();
    }
    if (byte === 0x3e) {
      this.at += bytes[this.at + 1] === 0x3e ? 2 : 1;
      return '>>';
    }
    if (byte === 0x5b || byte === 0x5d || byte === 0x7b || byte === 0x7d) {
      this.at += 1;
      return String.fromCharCode(byte);
    }
    if (byte === 0x29) {
      this.at += 1;
      return new Op(')');
    }
    const start = this.at;
    while (this.at < this.end && isRegular(bytes[this.at]) && this.at - start < MAX_TOKEN) this.at += 1;
    if (this.at === start) this.at += 1;
    const word = latin1(bytes, start, this.at);
    if (DIGIT.test(word)) return Number(word);
    return new Op(word);
  }

  #literal() {
    const { bytes } = this;
    const out = [];
    let depth = 1;
    this.at += 1;
    while (this.at < this.end && out.length < MAX_TOKEN) {
      const byte = bytes[this.at];
      this.at += 1;
      if (byte === 0x5c) {
        const escaped = bytes[this.at];
        this.at += 1;
        const simple = { 0x6e: 10, 0x72: 13, 0x74: 9, 0x62: 8, 0x66: 12 }[escaped];
        if (simple !== undefined) out.push(simple);
        else if (escaped >= 0x30 && escaped <= 0x37) {
          let code = escaped - 0x30;
          for (let i = 0; i < 2 && bytes[this.at] >= 0x30 && bytes[this.at] <= 0x37; i += 1) {
            code = code * 8 + bytes[this.at] - 0x30;
            this.at += 1;
          }
          out.push(code & 0xff);
        } else if (escaped === 13) {
          if (bytes[this.at] === 10) this.at += 1;
        } else if (escaped !== 10 && escaped !== undefined) {
          out.push(escaped);
        }
        continue;
      }
      if (byte === 0x28) depth += 1;
      if (byte === 0x29) {
        depth -= 1;
        if (depth === 0) break;
      }
      out.push(byte);
    }
    return new PdfString(Uint8Array.from(out));
  }

  #hex() {
    const { bytes } = this;
    this.at += 1;
    let digits = '';
    while (this.at < this.end && bytes[this.at] !== 0x3e && digits.length < 2 * MAX_TOKEN) {
      const c = String.fromCharCode(bytes[this.at]);
      if (HEX_DIGIT.test(c)) digits += c;
      this.at += 1;
    }
    this.at += 1;
    if (digits.length % 2) digits += '0';
    const out = new Uint8Array(digits.length / 2);
    for (let i = 0; i < out.length; i += 1) out[i] = parseInt(digits.slice(2 * i, 2 * i + 2), 16);
    return new PdfString(out);
  }
}

const isInteger = (token) => typeof token === 'number' && Number.isInteger(token) && token >= 0;

// Reads one object starting with `token` (already taken from the lexer).
// Unbalanced closers read as null.
export function readObject(lexer, token = lexer.next(), depth = 0) {
  if (depth > MAX_DEPTH) throw new Error('PDF objects nest too deeply');
  if (token === '[') {
    const items = [];
    for (;;) {
      const next = lexer.next();
      if (next === null || next === ']') return items;
      if (items.length >= MAX_ITEMS) throw new Error('PDF array is too long');
      items.push(readObject(lexer, next, depth + 1));
    }
  }
  if (token === '<<') {
    const dict = new Map();
    for (;;) {
      const key = lexer.next();
      if (key === null || key === '>>') return dict;
      if (!(key instanceof Name)) continue;
      if (dict.size >= MAX_ITEMS) throw new Error('PDF dictionary is too long');
      const value = lexer.next();
      if (value === '>>' || value === null) {
        dict.set(key.name, null);
        return dict;
      }
      dict.set(key.name, readObject(lexer, value, depth + 1));
    }
  }
  if (isInteger(token)) {
    // "num gen R" is a reference; anything else leaves the lexer where it was.
    const mark = lexer.at;
    const gen = lexer.next();
    if (isInteger(gen)) {
      const r = lexer.next();
      if (r instanceof Op && r.op === 'R') return new Ref(token, gen);
    }
    lexer.at = mark;
    return token;
  }
  if (token instanceof Op) {
    if (token.op === 'true') return true;
    if (token.op === 'false') return false;
    if (token.op === 'null') return null;
    return token;
  }
  if (token === ']' || token === '>>' || token === '{' || token === '}') return null;
  return token;
}

// Where `word` next occurs in `bytes` from `from`, or -1.
export function indexOf(bytes, word, from = 0, to = bytes.length) {
  const first = word.charCodeAt(0);
  const last = Math.min(to, bytes.length) - word.length;
  outer: for (let i = Math.max(0, from); i <= last; i += 1) {
    if (bytes[i] !== first) continue;
    for (let j = 1; j < word.length; j += 1) if (bytes[i + j] !== word.charCodeAt(j)) continue outer;
    return i;
  }
  return -1;
}

// Where `word` last occurs before `to`, or -1.
export function lastIndexOf(bytes, word, to = bytes.length) {
  outer: for (let i = Math.min(to, bytes.length) - word.length; i >= 0; i -= 1) {
    for (let j = 0; j < word.length; j += 1) if (bytes[i + j] !== word.charCodeAt(j)) continue outer;
    return i;
  }
  return -1;
}

export const nameOf = (value) => (value instanceof Name ? value.name : null);
