// Every command the page carries out, by id. Commands that need the screen
// (dialogs, drawing pictures) go through `ui`, the view's services.

import { editorCommands } from './editor-commands.js';
import { clipboardCommands } from './clipboard-actions.js';
import { packageCommands } from './package-commands.js';

export const WINDOW_COMMANDS = ['new', 'new-whiteboard', 'new-slides', 'sample'];

export function pageCommands({ editor, host, files, ui }) {
  const ask = (what, promise) => promise.then(() => true, (error) => {
    ui.notify(`${what} failed: ${error instanceof Error ? error.message : error}`, { error: true });
    return false;
  });
  return {
    ...editorCommands(editor),
    ...clipboardCommands({ editor, host, files, ui }),
    ...packageCommands({ editor, host, files, ui }),
    ...Object.fromEntries(WINDOW_COMMANDS.map((id) => [id, () => ask('Opening a window', host.newWindow(id))])),
    open: () => ask('Opening a project', host.open()),
    // The desktop's file panel; what it hands over arrives as a drop does.
    import: () => ask('Importing files', host.importFiles()),
    templates: () => ui.openTemplates(),
    save: () => files.saveProject(),
    'save-as': () => files.saveProject({ saveAs: true }),
    export: () => ui.openExport(files),
    'export-png': () => files.exportFile('png'),
    'export-svg': () => files.exportFile('svg'),
    'export-pdf': () => files.exportFile('pdf'),
    'text-find': () => ui.openFind(),
    motion: () => ui.toggleMotion(),
    'export-animation': () => ui.exportAnimation(),
    rename: () => (editor.selection.length === 1 ? ui.renameLayer(editor.selection[0]) : false),
    'rename-page': () => ui.renamePage(editor.pageId),
    about: () => ui.openAbout(),
    preferences: () => ui.openPreferences(),
    snapshot: () => ui.saveVersion(),
    'version-history': () => ui.openVersionHistory(),
    theme: () => ui.toggleTheme(),
    shortcuts: () => ui.openShortcuts(),
    'web-features': () => ui.openWebFeatures(),
    'mcp-helper': () => ui.downloadMcpHelper(),
  };
}
