import test from 'node:test';
import assert from 'node:assert/strict';
import { isSvgDocument, placeShapes, svgShapes, svgSize } from '../../editor/js/model/svg-import.js';

// A stand-in for parsed SVG elements: a name, attributes, text and children.
function el(name, attributes = {}, children = [], textContent = '') {
  return { localName: name, getAttribute: (n) => attributes[n] ?? null, children, textContent };
}

test('an SVG document is recognised in plain text', () => {
  const cases = [
    ["<svg xmlns='http://www.w3.org/2000/svg'/>", true],
    ["<?xml version='1.0'?>\n<svg width='1'><rect/></svg>\n", true],
    ['<!-- made by hand --><!DOCTYPE svg><svg></svg>', true],
    ['<SVG></SVG>', true],
    ['<svgx></svgx>', false],
    ['Here is <svg></svg>', false],
    ['<svg></svg> and more', false],
    ['<svg>', false],
    [42, false],
  ];
  for (const [text, expected] of cases) assert.equal(isSvgDocument(text), expected, String(text));
});

test('simple shapes become layer fields; transformed and unknown elements do not', () => {
  const root = el('svg', {}, [
    el('rect', { x: '1', y: '2', width: '30', height: '20', fill: '#FF0000', stroke: 'none' }),
    el('g', {}, [el('circle', { cx: '50', cy: '50', r: '5', fill: 'url(#g)' })]),
    el('ellipse', { cx: '10', cy: '10', rx: '4', ry: '2' }),
    el('text', { x: '0', y: '40', 'font-size': '10' }, [], ' Hi '),
    el('text', {}, [], '   '),
    el('rect', { width: '5', height: '5', transform: 'rotate(45)' }),
    el('g', { transform: 'scale(2)' }, [el('rect', { width: '5', height: '5' })]),
    el('path', { d: 'M0 0L1 1' }),
    el('rect', { width: '-5', height: '5' }),
  ]);
  assert.deepEqual(svgShapes(root), [
    { type: 'rectangle', x: 1, y: 2, width: 30, height: 20, fill: '#ff0000', stroke: '' },
    { type: 'ellipse', x: 45, y: 45, width: 10, height: 10 },
    { type: 'ellipse', x: 6, y: 8, width: 8, height: 4 },
    { type: 'text', x: 0, y: 30, width: 12, height: 13, fontSize: 10, text: 'Hi' },
  ]);
});

test('placed shapes keep their distances and centre on the point', () => {
  const placed = placeShapes([{ type: 'rectangle', x: 0, y: 0, width: 10, height: 10 },
    { type: 'rectangle', x: 30, y: 10, width: 10, height: 10 }], { x: 100, y: 100 });
  assert.deepEqual(placed.map((s) => [s.x, s.y]), [[80, 90], [110, 100]]);
  assert.deepEqual(placeShapes([], { x: 0, y: 0 }), []);
});

test('an SVG pasted as one image keeps the size it gives itself', () => {
  const cases = [
    [{ width: '60', height: '40' }, { width: 60, height: 40 }],
    [{ width: '60px', height: ' 40.4 ' }, { width: 60, height: 40 }],
    [{ viewBox: '0 0 300 150' }, { width: 300, height: 150 }],
    [{ width: '600', viewBox: '0,0,300,150' }, { width: 600, height: 300 }],
    [{ height: '50', viewBox: '10 10 200 100' }, { width: 100, height: 50 }],
    [{ width: '100%', height: '100%', viewBox: '0 0 32 16' }, { width: 32, height: 16 }],
    [{ width: '20000', height: '10000' }, { width: 8192, height: 4096 }],
    // Nothing that says pixels: the image takes the usual size.
    [{}, null],
    [{ width: '10cm', height: '5cm' }, null],
    [{ width: '0', height: '40' }, null],
    [{ viewBox: '0 0 0 10' }, null],
    [{ viewBox: '0 0 a b' }, null],
  ];
  for (const [attributes, size] of cases) assert.deepEqual(svgSize(el('svg', attributes)), size, JSON.stringify(attributes));
});
