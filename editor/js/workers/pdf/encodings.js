// The simple fonts' built-in encodings (code to Unicode, a NUL for codes
// with no character) and the glyph names a font's /Differences may use.

const STANDARD = (
  '\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000' +
  '\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000' +
  '\u0000\u0000 !"#$%&\u2019()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\u005c]^_' +
  '\u2018abcdefghijklmnopqrstuvwxyz{|}~\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000' +
  '\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000' +
  '\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u00a1\u00a2\u00a3\u2044\u00a5' +
  '\u0192\u00a7\u00a4\u0027\u201c\u00ab\u2039\u203a\ufb01\ufb02\u0000\u2013\u2020\u2021\u00b7' +
  '\u0000\u00b6\u2022\u201a\u201e\u201d\u00bb\u2026\u2030\u0000\u00bf\u0000`\u00b4\u02c6' +
  '\u02dc\u00af\u02d8\u02d9\u00a8\u0000\u02da\u00b8\u0000\u02dd\u02db\u02c7\u2014\u0000\u0000' +
  '\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u00c6' +
  '\u0000\u00aa\u0000\u0000\u0000\u0000\u0141\u00d8\u0152\u00ba\u0000\u0000\u0000\u0000\u0000' +
  '\u00e6\u0000\u0000\u0000\u0131\u0000\u0000\u0142\u00f8\u0153\u00df\u0000\u0000\u0000\u0000'
);

const WIN_ANSI = (
  '\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u0009\u000a\u000b\u000c\u000d\u000e' +
  '\u000f\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d' +
  '\u001e\u001f !"#$%&\u0027()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\u005c]^_`abc' +
  'defghijklmnopqrstuvwxyz{|}~\u0000\u20ac\0\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030' +
  '\u0160\u2039\u0152\0\u017d\0\0\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161' +
  '\u203a\u0153\0\u017e\u0178\u00a0\u00a1\u00a2\u00a3\u00a4\u00a5\u00a6\u00a7\u00a8\u00a9' +
  '\u00aa\u00ab\u00ac\u00ad\u00ae\u00af\u00b0\u00b1\u00b2\u00b3\u00b4\u00b5\u00b6\u00b7\u00b8' +
  '\u00b9\u00ba\u00bb\u00bc\u00bd\u00be\u00bf\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c6\u00c7' +
  '\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce\u00cf\u00d0\u00d1\u00d2\u00d3\u00d4\u00d5\u00d6' +
  '\u00d7\u00d8\u00d9\u00da\u00db\u00dc\u00dd\u00de\u00df\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5' +
  '\u00e6\u00e7\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed\u00ee\u00ef\u00f0\u00f1\u00f2\u00f3\u00f4' +
  '\u00f5\u00f6\u00f7\u00f8\u00f9\u00fa\u00fb\u00fc\u00fd\u00fe\u00ff'
);

const MAC_ROMAN = (
  '\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u0009\u000a\u000b\u000c\u000d\u000e' +
  '\u000f\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d' +
  '\u001e\u001f !"#$%&\u0027()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\u005c]^_`abc' +
  'defghijklmnopqrstuvwxyz{|}~\u0000\u00c4\u00c5\u00c7\u00c9\u00d1\u00d6\u00dc\u00e1\u00e0' +
  '\u00e2\u00e4\u00e3\u00e5\u00e7\u00e9\u00e8\u00ea\u00eb\u00ed\u00ec\u00ee\u00ef\u00f1\u00f3' +
  '\u00f2\u00f4\u00f6\u00f5\u00fa\u00f9\u00fb\u00fc\u2020\u00b0\u00a2\u00a3\u00a7\u2022\u00b6' +
  '\u00df\u00ae\u00a9\u2122\u00b4\u00a8\u2260\u00c6\u00d8\u221e\u00b1\u2264\u2265\u00a5\u00b5' +
  '\u2202\u2211\u220f\u03c0\u222b\u00aa\u00ba\u03a9\u00e6\u00f8\u00bf\u00a1\u00ac\u221a\u0192' +
  '\u2248\u2206\u00ab\u00bb\u2026\u00a0\u00c0\u00c3\u00d5\u0152\u0153\u2013\u2014\u201c\u201d' +
  '\u2018\u2019\u00f7\u25ca\u00ff\u0178\u2044\u20ac\u2039\u203a\ufb01\ufb02\u2021\u00b7\u201a' +
  '\u201e\u2030\u00c2\u00ca\u00c1\u00cb\u00c8\u00cd\u00ce\u00cf\u00cc\u00d3\u00d4\uf8ff\u00d2' +
  '\u00da\u00db\u00d9\u0131\u02c6\u02dc\u00af\u02d8\u02d9\u02da\u00b8\u02dd\u02db\u02c7'
);

export const ENCODINGS = { StandardEncoding: STANDARD, WinAnsiEncoding: WIN_ANSI, MacRomanEncoding: MAC_ROMAN };

// Names of WinAnsi's codes from 0x20 on ("-" where it has none).
const WIN_NAMES = (
  'space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright ' +
  'asterisk plus comma hyphen period slash zero one two three four five six seven eight nine ' +
  'colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W ' +
  'X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k ' +
  'l m n o p q r s t u v w x y z braceleft bar braceright asciitilde - Euro - quotesinglbase ' +
  'florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand Scaron guilsinglleft OE ' +
  '- Zcaron - - quoteleft quoteright quotedblleft quotedblright bullet endash emdash tilde ' +
  'trademark scaron guilsinglright oe - zcaron Ydieresis nbspace exclamdown cent sterling ' +
  'currency yen brokenbar section dieresis copyright ordfeminine guillemotleft logicalnot ' +
  'sfthyphen registered macron degree plusminus twosuperior threesuperior acute mu paragraph ' +
  'periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf ' +
  'threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla ' +
  'Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve ' +
  'Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis ' +
  'Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave ' +
  'eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute ' +
  'ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn ' +
  'ydieresis'
).split(' ');

const OTHER_NAMES = {
  fi: '\ufb01', fl: '\ufb02', ff: '\ufb00', ffi: '\ufb03', ffl: '\ufb04', dotlessi: '\u0131',
  Lslash: '\u0141', lslash: '\u0142', fraction: '\u2044', minus: '\u2212', hungarumlaut: '\u02dd',
  ogonek: '\u02db', caron: '\u02c7', breve: '\u02d8', dotaccent: '\u02d9', ring: '\u02da',
  notequal: '\u2260', infinity: '\u221e', lessequal: '\u2264', greaterequal: '\u2265',
  partialdiff: '\u2202', summation: '\u2211', product: '\u220f', pi: '\u03c0', integral: '\u222b',
  Omega: '\u03a9', radical: '\u221a', approxequal: '\u2248', Delta: '\u2206', lozenge: '\u25ca',
  apple: '\uf8ff', checkmark: '\u2713', Gamma: '\u0393', Theta: '\u0398', Lambda: '\u039b', Xi:
  '\u039e', Pi: '\u03a0', Sigma: '\u03a3', Phi: '\u03a6', Psi: '\u03a8', alpha: '\u03b1', beta:
  '\u03b2', gamma: '\u03b3', delta: '\u03b4', epsilon: '\u03b5', lambda: '\u03bb', sigma:
  '\u03c3', omega: '\u03c9', arrowright: '\u2192', arrowleft: '\u2190', arrowup: '\u2191',
  arrowdown: '\u2193', estimated: '\u212e', Scedilla: '\u015e', scedilla: '\u015f', Gbreve:
  '\u011e', gbreve: '\u011f', Idotaccent: '\u0130'
};

const NAMES = new Map(Object.entries(OTHER_NAMES));
WIN_NAMES.forEach((name, i) => { if (name !== '-' && !NAMES.has(name)) NAMES.set(name, WIN_ANSI[0x20 + i]); });

// The character a glyph name stands for: a known name, "uniXXXX" or
// "uXXXX[XX]", a name with a ".suffix"; null otherwise.
export function glyphChar(name) {
  if (typeof name !== 'string') return null;
  const base = name.split('.')[0];
  if (NAMES.has(base)) return NAMES.get(base);
  let m = /^uni([0-9A-F]{4})+$/.exec(base) ? base.slice(3).match(/.{4}/g) : null;
  if (m) return String.fromCharCode(...m.map((h) => parseInt(h, 16)).filter((c) => c < 0xd800 || c > 0xdfff));
  m = /^u([0-9A-F]{4,6})$/.exec(base);
  if (m) {
    const code = parseInt(m[1], 16);
    return code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? String.fromCodePoint(code) : null;
  }
  return null;
}
