// How a file handed to the desktop ended, for code that holds only the
// desktop's `save`: {saved, name, notice}. The page's Files gives the same
// shape with the file the desktop really wrote and its worded failure.
export const savedThrough = (host) => async (name, base64) =>
  ({ saved: (await host.save(name, base64, true, false)) === true, name, notice: null });
