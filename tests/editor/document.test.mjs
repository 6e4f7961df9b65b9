import test from 'node:test';
import assert from 'node:assert/strict';
import { PROJECT_FORMAT, PROJECT_VERSION, hasOwnName, namedAfterFile, newDocument, parseProject, serializeProject } from '../../editor/js/model/document.js';
import { addLayers, patchLayers, removeLayers } from '../../editor/js/model/edits.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { project } from './helpers.mjs';

test('new documents follow the command that asked for the window', () => {
  const cases = [
    ['new', 'Untitled', 'design', 0],
    ['new-whiteboard', 'Untitled whiteboard', 'whiteboard', 0],
    ['new-slides', 'Untitled slides', 'slides', 1],
    ['sample', 'Sample design', 'design', 4],
    ['unknown-command', 'Untitled', 'design', 0],
  ];
  for (const [command, name, workspace, layers] of cases) {
    const doc = newDocument(command, counterIds());
    assert.equal(doc.name, name, command);
    assert.equal(doc.workspace, workspace, command);
    assert.equal(doc.pages.length, 1, command);
    assert.equal(doc.pages[0].nodes.length, layers, command);
    assert.equal(doc.format, 'tessaron-ui');
    assert.equal(doc.version, 2);
  }
});

test('a document without a name of its own is named after its file', () => {
  const cases = [
    // [name, file name, name after]
    ['Untitled', 'Board.ixa', 'Board'],
    ['Untitled whiteboard', 'Wall.IXA', 'Wall'],
    ['Untitled slides', 'Talk.v2.ixa', 'Talk.v2'],
    ['', 'Board.ixa', 'Board'],
    [undefined, 'Board.ixa', 'Board'],
    ['   ', 'Board', 'Board'],
    ['Untitled', 'Tab\tname:1.ixa', 'Tab name-1'],
    // Names of their own stay.
    ['Plan', 'Board.ixa', 'Plan'],
    ['Sample design', 'Board.ixa', 'Sample design'],
    ['untitled', 'Board.ixa', 'untitled'],
    // A file name that leaves no name gives none.
    ['Untitled', '.ixa', 'Untitled'],
    ['Untitled', '...ixa', 'Untitled'],
  ];
  for (const [name, file, after] of cases) {
    const doc = { ...newDocument('new', counterIds()), name };
    if (name === undefined) delete doc.name;
    const named = namedAfterFile(doc, file);
    assert.equal(named.name, after, `${name} in ${file}`);
    assert.equal(named === doc, after === name, `${name} in ${file}: a new object only when renamed`);
    assert.equal(named.pages, doc.pages);
  }
  assert.equal(hasOwnName({ name: 'Untitled' }), false);
  assert.equal(hasOwnName({ name: 'Board' }), true);
});

test('project texts with a broken envelope are refused', () => {
  const refused = [
    ['not JSON', '{"format":'],
    ['array root', '[]'],
    ['format differs in case', JSON.stringify(project({ format: 'Tessaron-UI' }))],
    ['version 3', JSON.stringify(project({ version: 3 }))],
    ['version as text', JSON.stringify(project({ version: '2' }))],
    ['empty id', JSON.stringify(project({ id: '' }))],
    ['id of 513 bytes', JSON.stringify(project({ id: 'é'.repeat(256) + 'x' }))],
    ['pages missing', JSON.stringify(project({ pages: undefined }))],
    ['a page that is a string', JSON.stringify(project({ pages: ['p'] }))],
  ];
  for (const [label, raw] of refused) {
    const result = parseProject(raw, counterIds());
    assert.equal(result.ok, false, label);
    assert.equal(typeof result.error, 'string', label);
  }
  assert.equal(parseProject(JSON.stringify(project({ id: 'é'.repeat(256) })), counterIds()).ok, true, '512 bytes');
});

test('reading keeps unknown keys and layers, and adds missing ids', () => {
  const raw = JSON.stringify(project({
    version: 1,
    description: 'kept',
    pages: [
      { name: 'No id', nodes: [{ type: 'rectangle', x: 0, y: 0, width: 1, height: 1, custom: [1, 2] }] },
      { id: 'p2', nodes: [{ id: 'a', type: 'text' }, 7] },
      { id: 'p2', nodes: [{ id: 'a', type: 'ellipse' }, { id: 'a', type: 'ellipse' }] },
    ],
  }));
  const { ok, doc } = parseProject(raw, counterIds());
  assert.ok(ok);
  assert.equal(doc.description, 'kept');
  assert.equal(doc.version, 2);
  assert.equal(doc.pages[0].nodes[0].custom.length, 2);
  assert.equal(typeof doc.pages[0].id, 'string');
  assert.equal(typeof doc.pages[0].nodes[0].id, 'string');
  assert.equal(doc.pages[1].name, 'Page 2');
  assert.deepEqual(doc.pages[1].nodes, [], 'a layer list holding a number is unusable');
  const ids = doc.pages.flatMap((p) => [p.id, ...p.nodes.map((l) => l.id)]);
  assert.equal(new Set(ids).size, ids.length, 'ids are unique after reading');
});

test('a long page written again after each edit is what one JSON.stringify of it gives', () => {
  const whole = (doc) => {
    const { format, version, id, name, workspace, pages, ...rest } = doc;
    return JSON.stringify({ format: PROJECT_FORMAT, version: PROJECT_VERSION, id, name, workspace, ...rest, pages });
  };
  const layers = Array.from({ length: 700 }, (_, i) => ({ id: `L${i}`, type: 'rect', name: `Layer ${i}`, x: i, y: 2 * i, note: i % 7 ? undefined : 'seventh' }));
  let doc = {
    id: 'd', name: 'Long', workspace: 'design', extra: { kept: true }, version: 1,
    pages: [
      { id: 'p1', name: 'Page 1', nodes: layers, hidden: undefined, guides: [1, 2] },
      // A hole in a list is written as null, as undefined is.
      { id: 'p2', name: 'Odd', nodes: [null, 3, 'text', { id: 'Q' }, undefined, , { id: 'R' }] },
      { id: 'p3', name: 'No layers' },
    ],
  };
  const steps = [
    ['as read', (d) => d],
    ['a layer in the middle changed', (d) => patchLayers(d, 'p1', ['L300'], { x: -1, name: 'moved "here"' })],
    ['a layer near the start removed, moving every run after it', (d) => removeLayers(d, 'p1', ['L3'])],
    ['layers put on top', (d) => addLayers(d, 'p1', [{ id: 'N1', type: 'ellipse' }, { id: 'N2', type: 'text', text: 'ü \u2028 ✓' }])],
    ['the page renamed', (d) => ({ ...d, pages: [{ ...d.pages[0], name: 'Renamed' }, ...d.pages.slice(1)] })],
    ['back to the first document', () => doc0],
  ];
  const doc0 = doc;
  for (const [what, edit] of steps) {
    doc = edit(doc);
    const text = serializeProject(doc);
    assert.equal(text, whole(doc), what);
    assert.equal(serializeProject(doc), text, `${what}: written twice`);
  }
  assert.equal(JSON.parse(serializeProject(doc0)).pages[0].nodes[300].x, 300, 'an edit left the layers it replaced as they were');
});

test('saving is deterministic and reads back to the same document', () => {
  const doc = newDocument('sample', counterIds());
  const first = serializeProject(doc);
  assert.equal(serializeProject(doc), first);
  const envelope = JSON.parse(first);
  assert.deepEqual(Object.keys(envelope).slice(0, 5), ['format', 'version', 'id', 'name', 'workspace']);
  assert.equal(envelope.id, doc.id);
  const again = parseProject(first, counterIds(500));
  assert.ok(again.ok);
  assert.equal(serializeProject(again.doc), first);
});
