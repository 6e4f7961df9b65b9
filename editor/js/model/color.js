// Colours as projects hold them and as the page writes them. A hex colour is
// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" in either case, spaces around it
// ignored; the page itself writes "#rrggbb" in lower case. Other CSS colours
// (functions, names) are passed through to drawings but only partly read.

const HEX = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const CSS_COLOR = [
  /^(?:rgb|rgba|hsl|hsla)\([0-9.,%\s/+-]*\)$/i,
  /^[a-z]{3,20}$/i,
];

// {red, green, blue, alpha}, each 0 to 255, of a hex colour; null for anything else.
export function parseHex(value) {
  const m = typeof value === 'string' ? HEX.exec(value.trim()) : null;
  if (!m) return null;
  const digits = m[1].length <= 4 ? [...m[1]].map((d) => d + d).join('') : m[1];
  const byte = (i) => parseInt(digits.slice(i, i + 2), 16);
  return { red: byte(0), green: byte(2), blue: byte(4), alpha: digits.length === 8 ? byte(6) : 255 };
}

const pair = (byte) => byte.toString(16).padStart(2, '0');

// "#rrggbb" in lower case, with the alpha pair only when asked for and not opaque.
export function formatHex({ red, green, blue, alpha = 255 }, { withAlpha = false } = {}) {
  return `#${pair(red)}${pair(green)}${pair(blue)}${withAlpha && alpha < 255 ? pair(alpha) : ''}`;
}

// "#rrggbb" of [r, g, b] in 0…1, each clamped (a channel that is no number is 0).
export function unitHex(rgb) {
  const byte = (v) => Math.round(Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0)) * 255);
  return formatHex({ red: byte(rgb[0]), green: byte(rgb[1]), blue: byte(rgb[2]) });
}

// "#rrggbb" of any hex colour, its transparency dropped; null for anything else.
export function rgbHex(value) {
  const color = parseHex(value);
  return color && formatHex(color);
}

// "#rrggbb" of a hex colour that has no transparency; null for anything else
// (translucent colours included).
export function opaqueHex(value) {
  const color = parseHex(value);
  return color && color.alpha === 255 ? formatHex(color) : null;
}

// Whether `value` is exactly what the page writes: "#rrggbb", lower case.
export const isPageHex = (value) => typeof value === 'string' && rgbHex(value) === value;

// What a person types in a hex field: the same forms, the "#" optional.
export function typedHex(text) {
  const value = typeof text === 'string' ? text.trim() : '';
  return opaqueHex(value.startsWith('#') ? value : `#${value}`);
}

// A colour a drawing may carry (hex, rgb()/hsl(), a name), trimmed, or null.
export function safeColor(value) {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  return HEX.test(text) || CSS_COLOR.some((re) => re.test(text)) ? text : null;
}

// A hex colour read as Display P3 coordinates, in CSS; null for other colours.
export function displayP3Css(value) {
  const color = parseHex(value);
  if (!color) return null;
  const unit = (byte) => Math.round((byte / 255) * 1e6) / 1e6;
  const alpha = color.alpha < 255 ? ` / ${unit(color.alpha)}` : '';
  return `color(display-p3 ${unit(color.red)} ${unit(color.green)} ${unit(color.blue)}${alpha})`;
}

const NAMED = {
  black: [0, 0, 0], white: [1, 1, 1], red: [1, 0, 0], green: [0, 0.5, 0], blue: [0, 0, 1],
  gray: [0.5, 0.5, 0.5], grey: [0.5, 0.5, 0.5], orange: [1, 0.647, 0], yellow: [1, 1, 0], purple: [0.5, 0, 0.5],
};

// [r, g, b] in 0…1 of a hex colour (its transparency dropped), an rgb()
// colour or a common name; null for others.
export function rgbOf(value) {
  if (typeof value !== 'string') return null;
  const color = parseHex(value);
  if (color) return [color.red / 255, color.green / 255, color.blue / 255];
  const text = value.trim().toLowerCase();
  const m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/.exec(text);
  if (m) return [m[1], m[2], m[3]].map((v) => Math.min(1, Math.max(0, Number(v) / 255)));
  return NAMED[text] ?? null;
}
