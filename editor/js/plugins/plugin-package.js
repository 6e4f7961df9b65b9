// Local plug-in packages ("zorla-local-plugin"): the shared package fields
// and, for a plug-in with an interface, its HTML document and frame size.

import { boundedInteger, commonFields, isPlainObject, packageObject } from '../sandbox/package.js';

export const PLUGIN_FORMAT = 'zorla-local-plugin';
const MAX_UI_CHARS = 256 * 1024;

// A plug-in package object as the page keeps it, or why it is refused.
export function pluginFromObject(value) {
  if (!isPlainObject(value)) return { ok: false, error: 'The package is not a JSON object.' };
  const common = commonFields(value, PLUGIN_FORMAT);
  if (!common.ok) return common;
  const pkg = { ...common.fields };
  if (value.ui !== undefined) {
    const ui = value.ui;
    if (!isPlainObject(ui) || typeof ui.html !== 'string' || ui.html.length > MAX_UI_CHARS) {
      return { ok: false, error: 'The package interface must hold an HTML document of at most 256 KB.' };
    }
    const width = ui.width === undefined ? 320 : boundedInteger(ui.width, 80, 1200);
    const height = ui.height === undefined ? 240 : boundedInteger(ui.height, 40, 900);
    if (width === null || height === null) return { ok: false, error: 'The package interface size is out of range.' };
    if (!pkg.permissions.includes('ui:show')) return { ok: false, error: 'A package with an interface must ask for "ui:show".' };
    pkg.ui = { html: ui.html, width, height };
  }
  return { ok: true, package: pkg };
}

// A plug-in package file's bytes as the page keeps them, or why they are refused.
export function readPluginPackage(bytes) {
  const read = packageObject(bytes);
  return read.ok ? pluginFromObject(read.value) : read;
}
