// PDF functions of one input, as shadings and colour spaces use them:
// sampled (type 0), exponential (type 2) and stitching (type 3), or an
// array of one-output functions. Each becomes { domain, evaluate(x),
// breaks() }: `breaks` lists the inputs between which drawing the outputs
// as straight lines comes close (the pieces' ends, the samples).
// PostScript calculator functions (type 4) are not read.

import { PdfStream } from './document.js';

export const FUNCTION_LIMITS = { samples: 4096, depth: 8, parts: 64, outputs: 32, breaks: 256 };

const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const numbers = (value, count) => (Array.isArray(value) && value.length >= count && value.slice(0, count).every(finite) ? value.slice(0, count) : null);
const clampTo = (x, lo, hi) => Math.min(hi, Math.max(lo, x));
// Curved pieces are drawn as this many straight ones.
const CURVE_STEPS = 16;

function exponential(dict, domain) {
  const c0 = Array.isArray(dict.get('C0')) ? dict.get('C0') : [0];
  const c1 = Array.isArray(dict.get('C1')) ? dict.get('C1') : [1];
  const n = dict.get('N');
  if (!finite(n) || c0.length !== c1.length || !c0.length || c0.length > FUNCTION_LIMITS.outputs || ![...c0, ...c1].every(finite)) return null;
  return {
    domain,
    evaluate: (x) => {
      const t = clampTo(x, domain[0], domain[1]);
      const p = t === 0 && n <= 0 ? 0 : t ** n;
      return c0.map((v, i) => v + p * (c1[i] - v));
    },
    breaks: () => (n === 1 ? [domain[0], domain[1]] : steps(domain[0], domain[1], CURVE_STEPS)),
  };
}

function steps(lo, hi, count) {
  return Array.from({ length: count + 1 }, (_, i) => lo + ((hi - lo) * i) / count);
}

async function sampled(doc, stream, domain) {
  const dict = stream.dict;
  const size = numbers(dict.get('Size'), 1);
  const range = dict.get('Range');
  const bits = dict.get('BitsPerSample');
  if (!size || !Number.isInteger(size[0]) || size[0] < 1 || size[0] > FUNCTION_LIMITS.samples) return null;
  if (![1, 2, 4, 8, 12, 16, 24, 32].includes(bits) || !Array.isArray(range) || range.length % 2 || !range.every(finite)) return null;
  const outputs = range.length / 2;
  if (!outputs || outputs > FUNCTION_LIMITS.outputs) return null;
  const count = size[0];
  const encode = numbers(dict.get('Encode'), 2) ?? [0, count - 1];
  const decode = numbers(dict.get('Decode'), 2 * outputs) ?? range;
  const data = await doc.decode(stream);
  if (data.length * 8 < count * outputs * bits) return null;
  const max = 2 ** bits - 1;
  const sample = (index, j) => {
    let bit = (index * outputs + j) * bits;
    let value = 0;
    for (let left = bits; left > 0;) {
      const byte = data[bit >> 3];
      const offset = bit & 7;
      const take = Math.min(left, 8 - offset);
      value = value * 2 ** take + ((byte >> (8 - offset - take)) & ((1 << take) - 1));
      left -= take;
      bit += take;
    }
    return decode[2 * j] + (value / max) * (decode[2 * j + 1] - decode[2 * j]);
  };
  const position = (x) => {
    const t = clampTo(x, domain[0], domain[1]);
    const e = domain[1] === domain[0] ? encode[0] : encode[0] + ((t - domain[0]) * (encode[1] - encode[0])) / (domain[1] - domain[0]);
    return clampTo(e, 0, count - 1);
  };
  return {
    domain,
    evaluate: (x) => {
      const e = position(x);
      const i = Math.min(Math.floor(e), count - 2 < 0 ? 0 : count - 2);
      const f = count > 1 ? e - i : 0;
      return Array.from({ length: outputs }, (_, j) => {
        const a = sample(i, j);
        const value = count > 1 ? a + f * (sample(i + 1, j) - a) : a;
        return clampTo(value, range[2 * j], range[2 * j + 1]);
      });
    },
    breaks: () => steps(domain[0], domain[1], Math.min(count - 1 || 1, FUNCTION_LIMITS.breaks - 2)),
  };
}

async function stitching(doc, dict, domain, depth, budget) {
  const parts = await doc.resolve(dict.get('Functions'));
  if (!Array.isArray(parts) || !parts.length || parts.length > FUNCTION_LIMITS.parts) return null;
  const bounds = await doc.resolve(dict.get('Bounds'));
  const encode = await doc.resolve(dict.get('Encode'));
  if (!Array.isArray(bounds) || bounds.length !== parts.length - 1 || !bounds.every(finite)) return null;
  if (!numbers(encode, 2 * parts.length)) return null;
  const edges = [domain[0], ...bounds, domain[1]];
  for (let i = 1; i < edges.length; i += 1) if (edges[i] < edges[i - 1]) return null;
  const functions = [];
  for (const part of parts) {
    const f = await readFunction(doc, part, depth + 1, budget);
    if (!f) return null;
    functions.push(f);
  }
  const piece = (x) => {
    let i = 0;
    while (i < bounds.length && x >= bounds[i]) i += 1;
    return i;
  };
  // The input of piece `i` for the stitched input `x`.
  const inner = (i, x) => {
    const [a, b] = [edges[i], edges[i + 1]];
    const [e0, e1] = [encode[2 * i], encode[2 * i + 1]];
    return b === a ? e0 : e0 + ((x - a) * (e1 - e0)) / (b - a);
  };
  const outer = (i, y) => {
    const [a, b] = [edges[i], edges[i + 1]];
    const [e0, e1] = [encode[2 * i], encode[2 * i + 1]];
    return e1 === e0 ? a : a + ((y - e0) * (b - a)) / (e1 - e0);
  };
  return {
    domain,
    evaluate: (x) => {
      const t = clampTo(x, domain[0], domain[1]);
      const i = piece(t);
      return functions[i].evaluate(inner(i, t));
    },
    breaks: () => {
      const list = [];
      functions.forEach((f, i) => {
        list.push(edges[i]);
        for (const y of f.breaks()) {
          const x = outer(i, y);
          if (x > edges[i] && x < edges[i + 1]) list.push(x);
        }
      });
      list.push(domain[1]);
      return list.slice(0, FUNCTION_LIMITS.breaks);
    },
  };
}

// The function `value` stands for, or null when it is of a kind not read
// or malformed.
export async function readFunction(doc, value, depth = 0, budget = { parts: FUNCTION_LIMITS.parts * 4 }) {
  if (depth > FUNCTION_LIMITS.depth || (budget.parts -= 1) < 0) return null;
  const object = await doc.resolve(value);
  if (Array.isArray(object)) {
    if (!object.length || object.length > FUNCTION_LIMITS.outputs) return null;
    const parts = [];
    for (const item of object) {
      const f = await readFunction(doc, item, depth + 1, budget);
      if (!f) return null;
      parts.push(f);
    }
    return {
      domain: parts[0].domain,
      evaluate: (x) => parts.map((f) => f.evaluate(x)[0]),
      breaks: () => [...new Set(parts.flatMap((f) => f.breaks()))].sort((a, b) => a - b).slice(0, FUNCTION_LIMITS.breaks),
    };
  }
  const dict = object instanceof PdfStream ? object.dict : object;
  if (!(dict instanceof Map)) return null;
  const domain = numbers(await doc.resolve(dict.get('Domain')), 2);
  if (!domain || domain[1] < domain[0]) return null;
  switch (dict.get('FunctionType')) {
    case 0: return object instanceof PdfStream ? sampled(doc, object, domain).catch(() => null) : null;
    case 2: return exponential(dict, domain);
    case 3: return stitching(doc, dict, domain, depth, budget);
    default: return null;
  }
}
