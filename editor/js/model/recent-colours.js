// Colours sampled lately: newest first, each once, a few at most.

export const MAX_RECENT_COLOURS = 12;

export function withRecentColour(list, hex, max = MAX_RECENT_COLOURS) {
  return [hex, ...list.filter((colour) => colour !== hex)].slice(0, max);
}
