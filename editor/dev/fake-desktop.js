// A stand-in for the desktop while developing the page in a plain browser or
// under node: `installBridge` gives a window the same `desktop` object and
// page functions the desktop injects, and `FakeNative` answers the page's
// messages from memory. Never loaded by the real index.html. It keeps
// main/bridge/bridge-contract.json, as the desktop's injected script does.

const CLIPBOARD_IDS = ['copy', 'cut', 'paste', 'paste-over', 'copy-as-png'];
const TRUSTED_EVENT_ERROR = 'Clipboard access requires a trusted command event.';
const GRANT_ERROR = 'Use an explicit Copy, Cut or Paste action to access the clipboard.';
const NOT_INITIALIZED = 'The editor has not initialized';

function grantKind(id) {
  return id === 'paste' || id === 'paste-over' ? 'clipboardRead' : 'clipboardWrite';
}

// post(message) returns a promise settled by the native side.
export function installBridge(target, post, { nonce = crypto.randomUUID(), now = () => performance.now() } = {}) {
  const usedEvents = new WeakSet();
  const phaseGetter = Object.getOwnPropertyDescriptor(Event.prototype, 'eventPhase').get;
  const apply = Reflect.apply;
  const handlers = { command: undefined, document: undefined, save: undefined, state: undefined, native: undefined };
  let grant = null;

  const register = (name) => (fn) => {
    handlers[name] = fn;
    return () => { handlers[name] = null; };
  };

  const clipboardOperation = async (type, representations) => {
    const current = grant;
    grant = null;
    if (!current || current.kind !== type || now() > current.expires) throw new Error(GRANT_ERROR);
    await current.ready;
    const message = { type, nonce, token: current.token };
    if (representations) message.representations = representations;
    return post(message);
  };

  target.desktop = {
    save: (name, data, base64 = false, saveAs = false) => post({ type: 'save', name, data, base64, saveAs }),
    open: () => post({ type: 'open' }),
    importFiles: () => post({ type: 'importFiles' }),
    fonts: () => post({ type: 'fonts' }),
    fontFaces: (family) => post({ type: 'fonts', family }),
    fontFiles: (family) => post({ type: 'fontFiles', family }),
    newWindow: (command = 'new') => post({ type: 'new', command }),
    openDocument: (raw) => post({ type: 'openDocument', raw }),
    openDocumentIds: () => post({ type: 'openDocumentIds' }),
    beginClipboard(event, id) {
      if (!event || !event.isTrusted || apply(phaseGetter, event, []) === 0 || usedEvents.has(event) || !CLIPBOARD_IDS.includes(id)) {
        throw new Error(TRUSTED_EVENT_ERROR);
      }
      usedEvents.add(event);
      const token = crypto.randomUUID();
      const kind = grantKind(id);
      grant = { token, kind, expires: now() + 2000, ready: post({ type: 'clipboardAuthorize', nonce, token, kind }) };
      grant.ready.catch(() => {});
    },
    clipboardWrite: (representations) => clipboardOperation('clipboardWrite', representations),
    clipboardRead: () => clipboardOperation('clipboardRead'),
    bootstrap: () => post({ type: 'bootstrap' }),
    ready: () => post({ type: 'ready' }),
    reportDocument: (state) => post({ type: 'state', state }),
    onCommand: register('command'),
    onDocument: register('document'),
    onSaveRequested: register('save'),
    onStateRequested: register('state'),
    onNative: register('native'),
  };

  target.__studioCommand = (id, token) => {
    if (token && CLIPBOARD_IDS.includes(id)) {
      grant = { token, kind: grantKind(id), expires: now() + 2000, ready: Promise.resolve(true) };
    }
    return handlers.command ? handlers.command(id) : handlers.command;
  };
  target.__studioDocument = (raw) => (handlers.document ? handlers.document(raw) : handlers.document);
  target.__studioSave = () => (handlers.save ? handlers.save() : Promise.resolve(false));
  target.__studioState = () => {
    if (!handlers.state) throw new Error(NOT_INITIALIZED);
    return handlers.state();
  };
  target.__studioNative = (name, value) => {
    if (!handlers.native) throw new Error(NOT_INITIALIZED);
    return handlers.native(name, value);
  };
  return { nonce };
}

function validState(state) {
  const bytes = (text) => new TextEncoder().encode(text).length;
  return state && typeof state === 'object'
    && typeof state.id === 'string' && bytes(state.id) >= 1 && bytes(state.id) <= 512
    && typeof state.name === 'string' && bytes(state.name) <= 4096
    && Number.isInteger(state.revision) && state.revision >= 0
    && typeof state.dirty === 'boolean';
}

// The desktop's answers, kept in memory. `files` maps saved names to their
// content; `saveAnswers` lets a test script the answers of save requests
// (values, errors, or functions of the request).
export class FakeNative {
  constructor({ bootstrap = { kind: 'new', command: 'new' }, nonce = null, fonts = ['DejaVu Sans', 'DejaVu Serif'] } = {}) {
    this.bootstrapValue = bootstrap;
    this.nonce = nonce;
    this.fonts = fonts;
    // Family -> [{weight, italic, data}] of fonts installed after the page started.
    this.fontFiles = {};
    this.state = null;
    this.ready = false;
    this.messages = [];
    this.files = new Map();
    this.boundFile = null;
    this.saveAnswers = [];
    this.clipboard = { kind: 'empty' };
    this.grant = null;
    this.windows = [];
    // The window whose page this desktop serves; set, it is told the name of
    // each file written, as the desktop tells it.
    this.page = null;
  }

  async handle(message) {
    this.messages.push(message);
    switch (message.type) {
      case 'bootstrap':
        return this.bootstrapValue;
      case 'state':
        if (!validState(message.state)) throw new Error('Invalid document state');
        this.state = message.state;
        return true;
      case 'ready':
        if (!this.state) throw new Error('No document has initialized');
        this.ready = true;
        return true;
      case 'save':
        return this.#save(message);
      case 'fonts':
        return message.family === undefined ? [...this.fonts].sort() : [];
      case 'fontFiles':
        return this.fontFiles[message.family] ?? [];
      case 'new':
        if (!['new', 'new-whiteboard', 'new-slides', 'sample'].includes(message.command)) throw new Error('Invalid window command');
        this.windows.push(message.command);
        return true;
      case 'open':
        return null;
      // No panel here: as if it was cancelled.
      case 'importFiles':
        return false;
      case 'openDocumentIds':
        return this.state ? [this.state.id] : [];
      case 'openDocument':
        if (typeof message.raw !== 'string') throw new Error('Invalid project');
        return true;
      case 'clipboardAuthorize':
        if (!this.ready || message.nonce !== this.nonce) throw new Error('Clipboard access requires the active initialized editor window.');
        this.grant = { token: message.token, kind: message.kind };
        return true;
      case 'clipboardWrite':
      case 'clipboardRead':
        return this.#clipboard(message);
      default:
        throw new Error('Unsupported request');
    }
  }

  // A menu command as the desktop routes it: clipboard commands carry a
  // fresh one-shot grant.
  command(target, id) {
    let token = null;
    if (CLIPBOARD_IDS.includes(id)) {
      token = crypto.randomUUID();
      this.grant = { token, kind: grantKind(id) };
    }
    return target.__studioCommand(id, token);
  }

  async #save(message) {
    if (!this.ready || !this.state) throw new Error('The document has not finished opening');
    if (typeof message.name !== 'string' || typeof message.data !== 'string') throw new Error('Another save is in progress or export is invalid');
    const name = message.name.split('/').pop();
    if (this.saveAnswers.length) {
      // A function answers in the desktop's place, and may first send the
      // page native requests as the desktop does while it saves.
      const answer = this.saveAnswers.shift();
      if (typeof answer === 'function') return answer(message);
      if (answer instanceof Error) throw answer;
      if (answer !== true) return answer;
    }
    if (name.toLowerCase().endsWith('.ixa')) {
      const project = JSON.parse(message.data);
      if (project.id !== this.state.id) throw new Error('The saved project does not belong to this window');
      this.boundFile = this.boundFile ?? name;
    }
    this.files.set(name, { data: message.data, base64: message.base64 === true });
    if (this.page) await this.page.__studioNative('saved-file', { name, saved: true });
    return true;
  }

  #clipboard(message) {
    if (!this.ready || message.nonce !== this.nonce) throw new Error('Clipboard access requires the active initialized editor window.');
    const grant = this.grant;
    if (!grant || grant.token !== message.token || grant.kind !== message.type) {
      throw new Error('Clipboard access needs a fresh explicit command.');
    }
    this.grant = null;
    if (message.type === 'clipboardRead') return this.clipboard;
    const reps = message.representations;
    if (!reps || typeof reps !== 'object') throw new Error('Invalid clipboard representations.');
    this.clipboard = reps.png ? { kind: 'image', data: reps.png } : { kind: 'nodes', data: reps.nodes };
    return true;
  }
}
