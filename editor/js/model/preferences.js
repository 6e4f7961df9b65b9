// View preferences kept in the browser's storage: which view toggles are on,
// the interface scale and whose accent colour the interface shows.
// Older versions kept the colour theme here too; it is still read, once, as
// the default of the theme's own key (model/theme.js).

const KEY = 'zorla.preferences';

// The interface scales offered; anything else stored reads as 1.
export const SCALES = [1, 1.25, 1.5, 2];
const scaleOf = (value) => (SCALES.includes(value) ? value : 1);

export function readPreferences(storage) {
  try {
    const value = JSON.parse(storage.getItem(KEY) ?? '{}');
    return {
      checked: Array.isArray(value.checked) ? value.checked.filter((id) => typeof id === 'string') : [],
      theme: value.theme === 'dark' ? 'dark' : 'light',
      scale: scaleOf(value.scale),
      accent: value.accent === 'system' ? 'system' : 'zorla',
    };
  } catch {
    return { checked: [], theme: 'light', scale: 1, accent: 'zorla' };
  }
}

export function writePreferences(storage, preferences) {
  try {
    storage.setItem(KEY, JSON.stringify(preferences));
    return true;
  } catch {
    return false;
  }
}
