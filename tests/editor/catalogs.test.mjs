import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  baselineLabel, catalogFamilies, featureList, fontChoices, genericFamily, loadCatalog, searchFeatures,
} from '../../editor/js/model/catalogs.js';

const editorDir = new URL('../../editor/', import.meta.url);
const read = (name) => JSON.parse(readFileSync(new URL(name, editorDir), 'utf8'));

test('the font catalogue keeps each well-formed family once', () => {
  const families = catalogFamilies({ families: [
    { family: 'Inter', category: 'sans-serif' }, { family: 'Inter', category: 'serif' }, { family: '' }, null, 7,
    { family: 'Lobster' }, { name: 'no family' },
  ] });
  assert.deepEqual(families, [{ family: 'Inter', category: 'sans-serif' }, { family: 'Lobster', category: 'sans-serif' }]);
  assert.deepEqual(catalogFamilies(null), []);
  assert.deepEqual(catalogFamilies({ families: 'Inter' }), []);
});

test('catalogue families already installed are offered only once, among the installed', () => {
  const catalog = [{ family: 'Inter' }, { family: 'Lobster' }, { family: 'DejaVu Sans' }];
  assert.deepEqual(fontChoices(['DejaVu Sans', 'Noto Sans'], catalog), {
    installed: ['DejaVu Sans', 'Noto Sans'], catalog: ['Inter', 'Lobster'],
  });
  assert.equal(genericFamily('handwriting'), 'cursive');
  assert.equal(genericFamily('unknown'), 'sans-serif');
});

test('feature search matches every word in name, id or group, up to the limit', () => {
  const features = featureList([
    { id: 'grid', name: 'Grid', group: 'layout', baseline: 'high', since: '2017-10-17' },
    { id: 'subgrid', name: 'Subgrid', group: 'grid', baseline: 'low', since: '2023-09-15' },
    { id: 'masonry', name: 'Masonry', group: 'grid', baseline: false, since: null },
    { id: 7 }, null,
  ]);
  assert.equal(features.length, 3);
  assert.deepEqual(searchFeatures(features, 'grid').map((f) => f.id), ['grid', 'subgrid', 'masonry']);
  assert.deepEqual(searchFeatures(features, 'GRID sub').map((f) => f.id), ['subgrid']);
  assert.deepEqual(searchFeatures(features, '').map((f) => f.id), ['grid', 'subgrid', 'masonry']);
  assert.deepEqual(searchFeatures(features, 'grid', { limit: 1 }).map((f) => f.id), ['grid']);
  assert.deepEqual(features.map(baselineLabel), ['Widely available', 'Newly available', 'Limited availability']);
});

test('a catalogue that cannot be fetched is an error, not an empty list', async () => {
  await assert.rejects(loadCatalog('x.json', async () => ({ ok: false, status: 404 })), /404/);
  assert.deepEqual(await loadCatalog('x.json', async () => ({ ok: true, json: async () => [1] })), [1]);
});

test('the bundled catalogues are whole: unique entries and the sizes the desktop self-test expects', () => {
  const fonts = catalogFamilies(read('font-catalog.json'));
  assert.equal(fonts.length, read('font-catalog.json').families.length, 'no malformed or repeated family');
  assert.ok(fonts.length >= 1900, `${fonts.length} families`);
  const features = featureList(read('features.json'));
  assert.equal(new Set(features.map((f) => f.id)).size, features.length);
  assert.ok(features.length >= 1000, `${features.length} features`);
  assert.ok(features.every((f) => ['high', 'low', false].includes(f.baseline)));
});
