// Widgets in the editor: the "local-widgets" command (the widget manager)
// and the canvas's widget buttons, whose actions load the widget runtime
// when first used.

import { WidgetOverlay } from './widget-overlay.js';

export function mountWidgets({ editor, registry, storage, notify, container, canvas }) {
  let runner = null;
  const widgetRunner = async () => {
    if (!runner) {
      const [{ WidgetRunner }, { installedWidgets }] = await Promise.all([import('./widget-runtime.js'), import('./widget-manager.js')]);
      const installed = installedWidgets(storage);
      runner = new WidgetRunner(editor, (id) => installed.get(id));
    }
    return runner;
  };
  new WidgetOverlay(container, canvas, editor, async (id, action) => {
    const result = await (await widgetRunner()).act(id, action);
    if (!result.ok && result.error) notify(result.error, { error: true });
  });
  registry.register('local-widgets', async () => {
    const { openLocalWidgets } = await import('./widget-manager.js');
    openLocalWidgets({ editor, storage, notify });
    return true;
  });
}
