// The one reader and writer of colours: every hex form a project may hold,
// what each kind of caller makes of it, and what is refused.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  formatHex, isPageHex, opaqueHex, parseHex, rgbHex, safeColor, typedHex, unitHex,
} from '../../editor/js/model/color.js';

test('hex colours in every form a project holds, and what is not one', () => {
  const cases = [
    ['#abc', { red: 0xaa, green: 0xbb, blue: 0xcc, alpha: 255 }],
    ['#ABC8', { red: 0xaa, green: 0xbb, blue: 0xcc, alpha: 0x88 }],
    ['#a1B2c3', { red: 0xa1, green: 0xb2, blue: 0xc3, alpha: 255 }],
    ['#A1B2C380', { red: 0xa1, green: 0xb2, blue: 0xc3, alpha: 0x80 }],
    [' #000000\n', { red: 0, green: 0, blue: 0, alpha: 255 }],
    ['#12345', null], ['#1234567', null], ['#123456789', null], ['#ab', null],
    ['abc', null], ['a1b2c3', null], ['#ggg', null], ['# abc', null], ['#abc def', null],
    ['rgb(1, 2, 3)', null], ['red', null], ['', null], [null, null], [7, null], [{}, null],
  ];
  for (const [input, rgba] of cases) assert.deepEqual(parseHex(input), rgba, JSON.stringify(input));
});

test('each caller gets the form it needs: any hex, an opaque one, a typed one, the page\'s own', () => {
  // input: [rgbHex, opaqueHex, typedHex, isPageHex]
  const cases = [
    ['#aabbcc', ['#aabbcc', '#aabbcc', '#aabbcc', true]],
    ['#AbCdEf', ['#abcdef', '#abcdef', '#abcdef', false]],
    ['#fA0', ['#ffaa00', '#ffaa00', '#ffaa00', false]],
    [' #112233 ', ['#112233', '#112233', '#112233', false]],
    ['#ff000080', ['#ff0000', null, null, false]],
    ['#f008', ['#ff0000', null, null, false]],
    ['#ff0000ff', ['#ff0000', '#ff0000', '#ff0000', false]],
    ['112233', [null, null, '#112233', false]],
    ['fA0', [null, null, '#ffaa00', false]],
    ['#12345', [null, null, null, false]],
    ['#1122334', [null, null, null, false]],
    ['red', [null, null, null, false]],
    [7, [null, null, null, false]],
  ];
  for (const [input, expected] of cases) {
    assert.deepEqual([rgbHex(input), opaqueHex(input), typedHex(input), isPageHex(input)], expected, String(input));
  }
});

test('written hex keeps every channel: bytes and 0…1 channels come back as they went in', () => {
  for (let byte = 0; byte < 256; byte += 1) {
    const color = { red: byte, green: 255 - byte, blue: (byte * 7) % 256, alpha: byte };
    const written = formatHex(color, { withAlpha: true });
    assert.deepEqual(parseHex(written), written.length === 7 ? { ...color, alpha: 255 } : color, written);
    assert.equal(unitHex([color.red / 255, color.green / 255, color.blue / 255]), written.slice(0, 7));
  }
  assert.equal(formatHex({ red: 1, green: 2, blue: 3, alpha: 4 }), '#010203', 'alpha only when asked for');
  assert.equal(unitHex([-0.5, 1.5, Number.NaN]), '#00ff00', 'channels are clamped; no number is 0');
});

test('a drawing keeps hex, functional and named colours, trimmed, and nothing that could carry markup', () => {
  const kept = [['#abc', '#abc'], [' #A1B2C380 ', '#A1B2C380'], ['rgb(1, 2, 3)', 'rgb(1, 2, 3)'],
    ['hsla(10, 20%, 30%, 0.5)', 'hsla(10, 20%, 30%, 0.5)'], ['rebeccapurple', 'rebeccapurple']];
  for (const [input, out] of kept) assert.equal(safeColor(input), out, input);
  for (const refused of ['#12345', 'url(#x)', 'red;stroke:blue', '"><script>', 'rgb(1,2,3) x', 'a', 7, null]) {
    assert.equal(safeColor(refused), null, String(refused));
  }
});
