// The message shape every reader worker speaks: one request { bytes }
// (a Uint8Array), one answer { ok: true, result } or { ok: false, error }.

export function answerRequests(scope, read) {
  scope.onmessage = async (event) => {
    const bytes = event.data?.bytes;
    if (!(bytes instanceof Uint8Array)) {
      scope.postMessage({ ok: false, error: 'No file data arrived.' });
      return;
    }
    try {
      scope.postMessage({ ok: true, result: await read(bytes) });
    } catch (error) {
      scope.postMessage({ ok: false, error: error instanceof Error ? error.message : String(error) });
    }
  };
}
