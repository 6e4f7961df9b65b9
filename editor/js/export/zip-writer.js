// Writes a ZIP archive from named entries: each entry deflated where that
// saves room, else stored; UTF-8 names; no ZIP64 (archives past 4 GiB or
// 65,535 entries are refused).

import { crc32 } from './crc32.js';
import { deflateRaw } from './deflate.js';

const LOCAL = 0x04034b50;
const CENTRAL = 0x02014b50;
const END = 0x06054b50;
const UTF8_NAMES = 0x0800;
const STORED = 0;
const DEFLATED = 8;
const LIMIT = 0xffffffff;
// Made on Unix (so readers take names as they are, not as a DOS code page),
// ZIP 2.0; entries unpack as ordinary files, readable by all.
const MADE_BY = (3 << 8) | 20;
const FILE_MODE = 0o100644;

const encoder = new TextEncoder();

function bytesOf(data) {
  if (data instanceof Uint8Array) return data;
  if (typeof data === 'string') return encoder.encode(data);
  throw new TypeError('ZIP entry data must be text or bytes');
}

function checkedName(name) {
  // A reader would place such entries outside the folder it unpacks into.
  if (typeof name !== 'string' || !name || name.startsWith('/') || name.includes('\\') ||
      name.split('/').some((part) => part === '..' || part === '')) {
    throw new Error(`Unsafe ZIP entry name: ${name}`);
  }
  return encoder.encode(name);
}

// MS-DOS time and date fields of `date`, in local time as ZIP readers show them.
function dosTime(date) {
  const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    day: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

async function packed(entry, stamp) {
  const name = checkedName(entry.name);
  const data = bytesOf(entry.data);
  const squeezed = data.length > 0 ? await deflateRaw(data) : data;
  const deflated = squeezed.length < data.length;
  return {
    name, stamp,
    crc: crc32(data),
    size: data.length,
    method: deflated ? DEFLATED : STORED,
    body: deflated ? squeezed : data,
  };
}

function header(file, central, offset) {
  const length = central ? 46 : 30;
  const out = new Uint8Array(length + file.name.length);
  const dv = new DataView(out.buffer);
  let at = 0;
  const u16 = (v) => { dv.setUint16(at, v, true); at += 2; };
  const u32 = (v) => { dv.setUint32(at, v >>> 0, true); at += 4; };
  u32(central ? CENTRAL : LOCAL);
  if (central) u16(MADE_BY);
  u16(20);
  u16(UTF8_NAMES);
  u16(file.method);
  u16(file.stamp.time);
  u16(file.stamp.day);
  u32(file.crc);
  u32(file.body.length);
  u32(file.size);
  u16(file.name.length);
  u16(0);
  if (central) {
    u16(0); // comment
    u16(0); // disk
    u16(0); // internal attributes
    u32(FILE_MODE << 16); // external attributes: the Unix mode
    u32(offset);
  }
  out.set(file.name, at);
  return out;
}

// entries: [{ name, data }] with data a string (written as UTF-8) or bytes.
// Resolves to the archive's bytes.
export async function buildZip(entries, { date = new Date() } = {}) {
  if (entries.length > 0xffff) throw new Error('Too many ZIP entries');
  const stamp = dosTime(date);
  const seen = new Set();
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const entry of entries) {
    if (seen.has(entry.name)) throw new Error(`Duplicate ZIP entry: ${entry.name}`);
    seen.add(entry.name);
    const file = await packed(entry, stamp);
    const local = header(file, false, 0);
    directory.push(header(file, true, offset));
    parts.push(local, file.body);
    offset += local.length + file.body.length;
    if (offset > LIMIT) throw new Error('ZIP archive too large');
  }
  const directorySize = directory.reduce((sum, part) => sum + part.length, 0);
  if (offset + directorySize > LIMIT) throw new Error('ZIP archive too large');
  const end = new Uint8Array(22);
  const dv = new DataView(end.buffer);
  dv.setUint32(0, END, true);
  dv.setUint16(8, entries.length, true);
  dv.setUint16(10, entries.length, true);
  dv.setUint32(12, directorySize, true);
  dv.setUint32(16, offset, true);
  const out = new Uint8Array(offset + directorySize + end.length);
  let at = 0;
  for (const part of [...parts, ...directory, end]) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
