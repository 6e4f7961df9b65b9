// Local plug-ins in the editor: the "local-plugins" command opens their
// dialog, which loads when first asked for.

export function mountPlugins({ editor, registry, storage }) {
  let shown = null;
  registry.register('local-plugins', async () => {
    if (shown?.element.isConnected) return true;
    const { openLocalPlugins } = await import('./plugin-dialog.js');
    shown = openLocalPlugins({ editor, storage });
    return true;
  });
}
