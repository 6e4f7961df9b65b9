// Loads the bundled fonts each document uses as it is shown or edited, with a
// status notice while they load and an error notice for one that fails.

export function loadWebFonts({ editor, webFonts, notices }) {
  let pending = 0;
  let notice = null;
  const take = () => {
    const loading = webFonts.load(editor.doc);
    if (!loading) return;
    pending += 1;
    notice ??= notices.hold('Loading fonts…');
    loading.then((failed) => {
      for (const { family, error } of failed) {
        notices.show(`The font ${family} could not be loaded: ${error instanceof Error ? error.message : error}`, { error: true });
      }
      pending -= 1;
      if (pending === 0) {
        notice.remove();
        notice = null;
      }
    });
  };
  editor.subscribe((change) => { if (change.document) take(); });
  take();
}
