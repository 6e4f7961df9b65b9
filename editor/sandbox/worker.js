// Runs the code of one local package (plug-in or widget) as a dedicated
// worker started from a blob: inside an opaque frame
// (editor/sandbox/worker-host.html): there is no DOM here, the origin is
// opaque, so the browser gives the code no storage, caches or channels of
// the editor's origin, the frame's policy refuses every connection, and the
// network and script-loading globals are replaced below by stubs that
// refuse as well, so that a refusal reads the same everywhere. The code can
// only reach the editor through `zorla`, whose every call is a message the
// page checks against the grants the user gave.
'use strict';

(() => {
  const scope = self;
  const post = scope.postMessage.bind(scope);
  const listen = scope.addEventListener.bind(scope);
  const REFUSED = 'Network access is not available to local packages';

  const refusedPromise = () => Promise.reject(new TypeError(REFUSED));
  const refusedThrow = function refused() { throw new TypeError(REFUSED); };
  const stubs = {
    fetch: refusedPromise,
    XMLHttpRequest: refusedThrow,
    WebSocket: refusedThrow,
    EventSource: refusedThrow,
    WebTransport: refusedThrow,
    importScripts: refusedThrow,
    Worker: refusedThrow,
    SharedWorker: refusedThrow,
  };
  for (const [name, stub] of Object.entries(stubs)) {
    try {
      Object.defineProperty(scope, name, { value: stub, writable: false, configurable: false, enumerable: false });
    } catch {
      // A global the engine will not let go of stays refused by the policy header.
    }
  }

  const pending = new Map();
  let nextCall = 1;
  let uiHandler = null;
  let started = false;

  const call = (method, args = []) => new Promise((resolve, reject) => {
    const id = nextCall;
    nextCall += 1;
    pending.set(id, { resolve, reject });
    post({ type: 'call', id, method, args });
  });

  const text = (value) => (value instanceof Error ? value.message : String(value));

  const zorla = Object.freeze({
    readSelection: () => call('readSelection'),
    readDocument: () => call('readDocument'),
    readParameters: () => call('readParameters'),
    propose: (proposal) => call('propose', [proposal]),
    log: (...parts) => call('log', [parts.map((part) => (typeof part === 'string' ? part : JSON.stringify(part))).join(' ')]),
    close: () => call('close'),
    ui: Object.freeze({
      show: () => call('ui.show'),
      postMessage: (message) => call('ui.postMessage', [message]),
      onMessage: (handler) => {
        uiHandler = typeof handler === 'function' ? handler : null;
      },
    }),
  });

  function run(code) {
    if (started || typeof code !== 'string') return;
    started = true;
    const AsyncFunction = (async () => {}).constructor;
    let body;
    try {
      body = new AsyncFunction('zorla', code);
    } catch (error) {
      post({ type: 'failed', message: text(error) });
      return;
    }
    Promise.resolve()
      .then(() => body.call(undefined, zorla))
      .then(() => post({ type: 'finished' }), (error) => post({ type: 'failed', message: text(error) }));
  }

  listen('message', (event) => {
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    if (message.type === 'run') {
      run(message.code);
    } else if (message.type === 'reply' && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.ok) resolve(message.value);
      else reject(new Error(typeof message.error === 'string' ? message.error : 'Refused'));
    } else if (message.type === 'ui-message' && uiHandler) {
      Promise.resolve()
        .then(() => uiHandler(message.data))
        .catch((error) => post({ type: 'failed', message: text(error) }));
    }
  });
  post({ type: 'ready' });
})();
