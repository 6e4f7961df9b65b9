// The colour theme: light, dark, or "system" to follow the desktop's
// preference. It is kept under its own storage key, which other windows of
// the editor and the desktop may change while this one runs.

export const THEME_KEY = 'ixa-theme';
export const THEMES = Object.freeze(['light', 'dark', 'system']);

// The stored choice; without one, the dark theme an older version kept with
// the view preferences, else the desktop's.
export function readTheme(storage, legacy = null) {
  try {
    const value = storage.getItem(THEME_KEY);
    if (THEMES.includes(value)) return value;
  } catch {
    // Storage that cannot be read leaves the default.
  }
  return legacy === 'dark' ? 'dark' : 'system';
}

export function writeTheme(storage, theme) {
  if (!THEMES.includes(theme)) return false;
  try {
    storage.setItem(THEME_KEY, theme);
    return true;
  } catch {
    return false;
  }
}

// What the page shows for a choice while the desktop prefers dark or not.
export function shownTheme(theme, desktopDark) {
  if (theme === 'system') return desktopDark ? 'dark' : 'light';
  return theme === 'dark' ? 'dark' : 'light';
}
