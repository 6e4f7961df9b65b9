import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildZip } from '../../editor/js/export/zip-writer.js';
import { crc32 } from '../../editor/js/export/crc32.js';
import { listZip, readZipEntry } from '../../editor/js/model/zip-reader.js';

function withArchive(bytes, fn) {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-zip-writer-'));
  try {
    const file = join(dir, 'out.zip');
    writeFileSync(file, bytes);
    return fn(file);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('CRC-32 gives the standard check value and continues over pieces', () => {
  const text = new TextEncoder().encode('123456789');
  assert.equal(crc32(text), 0xcbf43926);
  assert.equal(crc32(text.subarray(4), crc32(text.subarray(0, 4))), 0xcbf43926);
  assert.equal(crc32(new Uint8Array(0)), 0);
});

test('an archive of text, pictures and empty files passes unzip and reads back byte for byte', async () => {
  const noise = new Uint8Array(3000);
  let seed = 7;
  for (let i = 0; i < noise.length; i += 1) { seed = (seed * 1103515245 + 12345) >>> 0; noise[i] = seed >>> 24; }
  const entries = [
    { name: 'index.html', data: '<!doctype html><title>Café</title>' + '<p>row</p>'.repeat(400) },
    { name: 'assets/noise.bin', data: noise },
    { name: 'assets/empty.txt', data: '' },
    { name: 'Ünïcode name.css', data: 'body { color: red }' },
  ];
  const bytes = await buildZip(entries, { date: new Date(2026, 11, 17, 9, 30, 10) });
  withArchive(bytes, (file) => {
    execFileSync('unzip', ['-tq', file]);
    const names = execFileSync('unzip', ['-Z1', file], { encoding: 'utf8' }).trim().split('\n');
    assert.deepEqual(names, entries.map((e) => e.name));
    const verbose = execFileSync('unzip', ['-Zv', file], { encoding: 'utf8' });
    assert.match(verbose, /compression method:\s+deflated/, 'the repetitive page is deflated');
    assert.match(verbose, /compression method:\s+none \(stored\)/, 'noise and empty files are stored');
    assert.match(execFileSync('unzip', ['-Zl', file], { encoding: 'utf8' }), /26-Dec-17 09:30/);
    assert.deepEqual(new Uint8Array(execFileSync('unzip', ['-p', file, 'assets/noise.bin'])), noise);
  });
  const listed = listZip(bytes);
  assert.equal(listed.length, 4);
  const page = await readZipEntry(bytes, listed[0], 1 << 20);
  assert.equal(new TextDecoder().decode(page), entries[0].data);
});

test('names a reader would unpack outside its folder, duplicates and other data are refused', async () => {
  for (const name of ['../evil', '/etc/passwd', 'a/../../b', 'a//b', 'a\\b', '', 'dir/']) {
    await assert.rejects(buildZip([{ name, data: 'x' }]), /Unsafe ZIP entry name/, JSON.stringify(name));
  }
  await assert.rejects(buildZip([{ name: 'a', data: 'x' }, { name: 'a', data: 'y' }]), /Duplicate ZIP entry/);
  await assert.rejects(buildZip([{ name: 'a', data: 42 }]), /text or bytes/);
});

test('an archive without entries is still one unzip accepts', async () => {
  const bytes = await buildZip([]);
  assert.equal(bytes.length, 22);
  assert.equal(listZip(bytes).length, 0);
});
