// View preferences kept in the browser's storage: which view toggles are on.
// Older versions kept the colour theme here too; it is still read, once, as
// the default of the theme's own key (model/theme.js).

const KEY = 'zorla.preferences';

export function readPreferences(storage) {
  try {
    const value = JSON.parse(storage.getItem(KEY) ?? '{}');
    return {
      checked: Array.isArray(value.checked) ? value.checked.filter((id) => typeof id === 'string') : [],
      theme: value.theme === 'dark' ? 'dark' : 'light',
    };
  } catch {
    return { checked: [], theme: 'light' };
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
