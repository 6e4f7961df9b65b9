import test from 'node:test';
import assert from 'node:assert/strict';
import { missingFamilies, usedFamilies } from '../../editor/js/model/fonts.js';
import { patchLayers } from '../../editor/js/model/edits.js';
import { editorWith, rect } from './helpers.mjs';

const text = (id, fontFamily) => ({ ...rect(id, 0, 0), type: 'text', text: id, fontFamily });

test('missing families: the used ones the desktop lacks, matched regardless of case', () => {
  const doc = {
    pages: [
      { id: 'a', nodes: [text('t1', 'Qorvin Sans'), text('t2', 'dejavu sans'), text('t3', ' Qorvin Sans '), rect('r', 0, 0)] },
      { id: 'b', nodes: [text('t4', 'Caveat'), text('t5', 'sans-serif'), text('t6', ''), text('t7', 42)] },
    ],
  };
  assert.deepEqual([...usedFamilies(doc)].sort(), ['Caveat', 'Qorvin Sans', 'dejavu sans']);
  assert.deepEqual(missingFamilies(doc, ['DejaVu Sans', 'Noto Serif']), ['Caveat', 'Qorvin Sans']);
  assert.deepEqual(missingFamilies(doc, ['DejaVu Sans', 'Caveat', 'Qorvin Sans']), []);
  assert.deepEqual(missingFamilies(doc, []), ['Caveat', 'Qorvin Sans', 'dejavu sans']);
  assert.deepEqual(missingFamilies(doc, null), [], 'no list from the desktop: nothing known to be missing');
});

test('edits and undo that change a family are seen', () => {
  const editor = editorWith([text('t1', 'Qorvin Sans')]);
  const installed = ['DejaVu Sans'];
  assert.deepEqual(missingFamilies(editor.doc, installed), ['Qorvin Sans']);
  editor.commit(patchLayers(editor.doc, editor.pageId, ['t1'], { fontFamily: 'DejaVu Sans' }));
  assert.deepEqual(missingFamilies(editor.doc, installed), []);
  editor.commit(patchLayers(editor.doc, editor.pageId, ['t1'], { fontFamily: 'Caveat' }));
  assert.deepEqual(missingFamilies(editor.doc, installed), ['Caveat']);
  editor.undo();
  assert.deepEqual(missingFamilies(editor.doc, installed), []);
});
