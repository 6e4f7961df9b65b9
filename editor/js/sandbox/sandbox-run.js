// One run of a local package's code in the sandbox worker
// (editor/sandbox/worker.js). The worker is untrusted: each message it sends
// is checked on arrival, and each call is answered only when the method is
// one this kind of package has and the permission it needs was granted. It
// runs inside an opaque frame (editor/sandbox/worker-host.html), never as a
// worker of the editor's own origin, whose storage holds the user's work.

export const PERMISSIONS = ['selection:read', 'document:read', 'document:write', 'ui:show'];

// Bounds on what one message from the worker may carry.
const MAX_MESSAGE_CHARS = 1 << 20;
const MAX_ARGS = 4;

export const WORKER_URL = new URL('../../sandbox/worker.js', import.meta.url);
export const HOST_URL = new URL('../../sandbox/worker-host.html', import.meta.url);

let workerSource = null;

// The worker's script, read once from our own server: the opaque frame may
// not read it itself.
function loadWorkerSource() {
  workerSource ??= fetch(WORKER_URL).then((response) => {
    if (!response.ok) throw new Error(`the worker script answered ${response.status}`);
    return response.text();
  });
  workerSource.catch(() => { workerSource = null; });
  return workerSource;
}

// A message from the worker's host frame in one of its shapes, or null.
export function hostMessage(data) {
  if (!data || typeof data !== 'object' || Array.isArray(data)) return null;
  if (data.host === 'ready') return { host: 'ready' };
  if (data.host === 'message' && Object.hasOwn(data, 'data')) return { host: 'message', data: data.data };
  if (data.host === 'error') return { host: 'error', message: typeof data.message === 'string' && data.message ? data.message.slice(0, 500) : 'The sandbox stopped with an error' };
  return null;
}

// Starts the sandbox worker inside a new hidden opaque frame appended to
// `container`; returns what startSandbox needs of a Worker (addEventListener
// for "message" and "error", postMessage, terminate). Ending it removes the
// frame, which ends the worker with it.
export function frameWorker({ container = document.body } = {}) {
  const listeners = { message: [], error: [] };
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-scripts');
  frame.setAttribute('referrerpolicy', 'no-referrer');
  frame.setAttribute('aria-hidden', 'true');
  frame.title = 'Package sandbox';
  frame.hidden = true;
  let started = false;
  let ended = false;
  const fail = (message) => {
    if (!ended) for (const listener of listeners.error) listener({ message, preventDefault() {} });
  };
  const listen = (event) => {
    if (ended || event.source !== frame.contentWindow) return;
    const message = hostMessage(event.data);
    if (!message) return;
    if (message.host === 'message') {
      for (const listener of listeners.message) listener({ data: message.data });
    } else if (message.host === 'error') {
      fail(message.message);
    } else if (!started) {
      started = true;
      loadWorkerSource().then(
        (source) => { if (!ended) frame.contentWindow.postMessage({ host: 'start', source }, '*'); },
        (error) => fail(`The sandbox did not start: ${error.message}`),
      );
    }
  };
  window.addEventListener('message', listen);
  frame.src = HOST_URL.href;
  container.append(frame);
  return {
    addEventListener: (type, listener) => listeners[type]?.push(listener),
    postMessage(data) {
      if (!ended) frame.contentWindow?.postMessage({ host: 'post', data }, '*');
    },
    terminate() {
      if (ended) return;
      ended = true;
      window.removeEventListener('message', listen);
      frame.remove();
    },
  };
}

const defaultWorker = () => frameWorker();

// The size of a value as JSON, or -1 when it is not plain data.
export function plainSize(value) {
  try {
    const text = JSON.stringify(value);
    return typeof text === 'string' ? text.length : -1;
  } catch {
    return -1;
  }
}

// A message from the worker in one of the shapes it may send, or null.
export function workerMessage(data) {
  if (!data || typeof data !== 'object' || Array.isArray(data)) return null;
  switch (data.type) {
    case 'ready':
    case 'finished':
      return { type: data.type };
    case 'failed':
      return { type: 'failed', message: typeof data.message === 'string' ? data.message.slice(0, 500) : 'Failed' };
    case 'call': {
      if (!Number.isSafeInteger(data.id) || typeof data.method !== 'string' || data.method.length > 64) return null;
      const args = data.args === undefined ? [] : data.args;
      if (!Array.isArray(args) || args.length > MAX_ARGS) return null;
      const size = plainSize(args);
      if (size < 0 || size > MAX_MESSAGE_CHARS) return null;
      return { type: 'call', id: data.id, method: data.method, args: JSON.parse(JSON.stringify(args)) };
    }
    default:
      return null;
  }
}

// Starts `code` in a fresh worker. `methods` maps a call's name to
// {permission, run(args)}; `grants` is the set of permissions given.
// `onEnd({ok, message})` is called once, when the code finished or failed,
// the run was stopped or the time ran out (`timeoutMs`, 0 for none). Code
// that finished while `keep()` holds (its interface is up) stays loaded,
// with no time limit, until it is stopped.
export function startSandbox({ code, methods, grants, onEnd = () => {}, keep = () => false, timeoutMs = 30000, createWorker = defaultWorker }) {
  const given = new Set(grants);
  let ended = false;
  let timer = null;
  let worker;
  const end = (result) => {
    if (ended) return;
    ended = true;
    clearTimeout(timer);
    worker?.terminate();
    onEnd(result);
  };
  const reply = (id, ok, valueOrError) => {
    if (ended) return;
    worker.postMessage(ok ? { type: 'reply', id, ok: true, value: valueOrError } : { type: 'reply', id, ok: false, error: valueOrError });
  };
  const answer = async ({ id, method, args }) => {
    const entry = Object.hasOwn(methods, method) ? methods[method] : null;
    if (!entry) return reply(id, false, `Unknown call: ${method}`);
    if (entry.permission && !given.has(entry.permission)) return reply(id, false, `Permission not granted: ${entry.permission}`);
    try {
      const value = await entry.run(args);
      return reply(id, true, value === undefined ? null : value);
    } catch (error) {
      return reply(id, false, error instanceof Error ? error.message : String(error));
    }
  };
  try {
    worker = createWorker();
  } catch (error) {
    ended = true;
    onEnd({ ok: false, message: `The sandbox did not start: ${error instanceof Error ? error.message : error}` });
    return { stop() {}, deliver() {}, get ended() { return true; } };
  }
  worker.addEventListener('message', (event) => {
    const message = workerMessage(event.data);
    if (!message || ended) return;
    if (message.type === 'ready') worker.postMessage({ type: 'run', code });
    else if (message.type === 'finished' && keep()) clearTimeout(timer);
    else if (message.type === 'finished') end({ ok: true, message: '' });
    else if (message.type === 'failed') end({ ok: false, message: message.message });
    else answer(message);
  });
  worker.addEventListener('error', (event) => {
    event.preventDefault?.();
    end({ ok: false, message: event.message || 'The sandbox stopped with an error' });
  });
  if (timeoutMs > 0) timer = setTimeout(() => end({ ok: false, message: `Stopped after ${Math.round(timeoutMs / 1000)} seconds` }), timeoutMs);
  return {
    get ended() { return ended; },
    // Ends the run now; `message` says why, `ok` whether that is a normal end.
    stop(message = 'Stopped', ok = false) { end({ ok, message, stopped: true }); },
    // Hands a message from the package's interface to its code.
    deliver(data) {
      if (!ended) worker.postMessage({ type: 'ui-message', data });
    },
  };
}
