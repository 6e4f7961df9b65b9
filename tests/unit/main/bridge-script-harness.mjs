// Runs the injected bridge script in a fresh script context with a stand-in
// for the web view's handler, events and clock, and checks what the page
// sees of it. Prints one line per failed check; exits 1 when any failed.
//   node bridge-script-harness.mjs SCRIPT_FILE NONCE TOKEN
import fs from 'node:fs';
import vm from 'node:vm';
import { CONTRACT, checkBridge } from '../../editor/bridge-contract.mjs';

const [scriptFile, nonce, token] = process.argv.slice(2);
const source = fs.readFileSync(scriptFile, 'utf8');

const { untrusted: TRUSTED, noGrant: EXPLICIT, uninitialized: UNINITIALIZED } = CONTRACT.errors;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

let failures = 0;
let checks = 0;
function check(ok, label) {
  checks += 1;
  if (!ok) {
    failures += 1;
    console.log(`FAILED: ${label}`);
  }
}
function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }
async function rejection(promise) {
  try { await promise; return null; } catch (error) { return error && error.message; }
}
function thrown(fn) {
  try { fn(); return null; } catch (error) { return error && error.message; }
}

// One page load: the script runs once, before any page script.
function page() {
  let clock = 5000;
  let uuids = 0;
  const posts = [];
  const studio = {
    postMessage(message) {
      let settle;
      const promise = new Promise((resolve, reject) => { settle = { resolve, reject }; });
      posts.push({ message, via: 'original', ...settle });
      return promise;
    },
  };
  const sandbox = {
    webkit: { messageHandlers: { studio } },
    performance: { now: () => clock },
    crypto: { randomUUID: () => `00000000-0000-4000-8000-${String(++uuids).padStart(12, '0')}` },
  };
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  // The web view's events: isTrusted is an unforgeable own property, the
  // phase is non-zero only while the event is being dispatched.
  vm.runInContext(`
    class Event {
      #phase = 0;
      constructor(trusted) { Object.defineProperty(this, 'isTrusted', { value: trusted }); }
      get eventPhase() { return this.#phase; }
      dispatch(handler) { this.#phase = 2; try { return handler(this); } finally { this.#phase = 0; } }
    }
    window.Event = Event;
    // Just enough of the DOM for gestures: events that bubble from a target
    // through its parents, and one element under every point but (0, 0).
    class UIEvent {
      #type; #init; #prevented = false;
      constructor(type, init = {}) { this.#type = type; this.#init = init; }
      get type() { return this.#type; }
      get bubbles() { return !!this.#init.bubbles; }
      get defaultPrevented() { return this.#prevented; }
      preventDefault() { if (this.#init.cancelable) this.#prevented = true; }
    }
    window.UIEvent = UIEvent;
    class Element {
      constructor(name, parent) { this.name = name; this.parent = parent; this.listeners = {}; this.isConnected = true; }
      addEventListener(type, fn) { (this.listeners[type] ??= []).push(fn); }
      dispatchEvent(event) {
        for (let at = this; at; at = event.bubbles ? at.parent : null) for (const fn of at.listeners[event.type] ?? []) fn(event);
        return !event.defaultPrevented;
      }
    }
    const root = new Element('html', null);
    const canvas = new Element('svg', root);
    const layer = new Element('rect', canvas);
    window.document = { documentElement: root, elementFromPoint: (x, y) => (x === 0 && y === 0 ? null : layer), canvas, layer };`, sandbox);
  vm.runInContext(source, sandbox);
  const w = sandbox;
  const trusted = () => vm.runInContext('new Event(true)', sandbox);
  return {
    w, posts, studio, trusted,
    untrusted: () => vm.runInContext('new Event(false)', sandbox),
    advance(ms) { clock += ms; },
    setTime(ms) { clock = ms; },
    last() { return posts[posts.length - 1]; },
    // beginClipboard from inside a user gesture's handler.
    gesture(id, event = trusted()) { return event.dispatch(() => w.desktop.beginClipboard(event, id)); },
  };
}

const tests = {
  async everyPostCarriesTheWindowSecret() {
    const p = page();
    p.w.desktop.ready();
    check(same(p.last().message, { token, body: { type: 'ready' } }), 'ready is wrapped with the secret');
    p.w.desktop.save('Board.ixa', '{}');
    check(same(p.last().message.body, { type: 'save', name: 'Board.ixa', data: '{}', base64: false, saveAs: false }),
      'save defaults base64 and saveAs to false');
    p.w.desktop.save('a.png', 'AAAA', true, true);
    check(p.last().message.body.base64 === true && p.last().message.body.saveAs === true, 'save passes its flags');
    p.w.desktop.newWindow();
    check(same(p.last().message.body, { type: 'new', command: 'new' }), 'newWindow defaults to "new"');
    p.w.desktop.fontFaces('Inter');
    check(same(p.last().message.body, { type: 'fonts', family: 'Inter' }), 'fontFaces posts "fonts" with a family');
    p.w.desktop.fontFiles('Inter');
    check(same(p.last().message.body, { type: 'fontFiles', family: 'Inter' }), 'fontFiles posts "fontFiles" with a family');
    p.w.desktop.fonts();
    check(same(p.last().message.body, { type: 'fonts' }), 'fonts posts no family');
    p.w.desktop.reportDocument({ id: 'd' });
    check(same(p.last().message.body, { type: 'state', state: { id: 'd' } }), 'reportDocument posts "state"');
    for (const [name, type] of [['open', 'open'], ['openDocumentIds', 'openDocumentIds'], ['bootstrap', 'bootstrap']]) {
      p.w.desktop[name]();
      check(same(p.last().message.body, { type }), `${name} posts "${type}"`);
    }
    p.w.desktop.openDocument('{"id":"x"}');
    check(same(p.last().message.body, { type: 'openDocument', raw: '{"id":"x"}' }), 'openDocument posts its raw text');
  },

  async postsSettleWithTheNativeAnswer() {
    const p = page();
    const ids = p.w.desktop.openDocumentIds();
    p.last().resolve(['a']);
    check(same(await ids, ['a']), 'a value resolves the promise');
    const save = p.w.desktop.save('x.exe', '');
    p.last().reject(new Error('Unsupported format'));
    check(await rejection(save) === 'Unsupported format', 'a native error text rejects the promise');
  },

  async theBridgeCannotBeReplacedByThePage() {
    const p = page();
    const desktop = p.w.desktop;
    vm.runInContext('try { window.desktop = {}; } catch (_) {} try { window.desktop.save = null; } catch (_) {}', p.w);
    check(p.w.desktop === desktop && typeof p.w.desktop.save === 'function', 'window.desktop stays as injected');
    vm.runInContext('try { window.__studioState = () => 1; } catch (_) {}', p.w);
    check(thrown(() => p.w.__studioState()) === UNINITIALIZED, '__studioState stays as injected');
  },

  async pinchReachesTheElementUnderItsCentreAsGestureEvents() {
    const p = page();
    check(typeof p.w.GestureEvent === 'function', 'GestureEvent is defined where the view has none');
    const seen = [];
    const { canvas, layer, documentElement } = p.w.document;
    canvas.addEventListener('gesturestart', (e) => { seen.push(['canvas', e.type, e.scale, e.clientX, e.clientY, e instanceof p.w.GestureEvent]); e.preventDefault(); });
    canvas.addEventListener('gesturechange', (e) => { seen.push(['canvas', e.type, e.scale]); e.preventDefault(); });
    canvas.addEventListener('gestureend', (e) => { seen.push(['canvas', e.type, e.scale]); });
    check(p.w.__studioGesture('begin', 1, 300, 200) === true, 'a prevented gesturestart answers true');
    check(p.w.__studioGesture('change', 1.5, 300, 200) === true, 'a prevented gesturechange answers true');
    check(p.w.__studioGesture('end', 1.5, 300, 200) === false, 'a gestureend left alone answers false');
    check(same(seen, [['canvas', 'gesturestart', 1, 300, 200, true], ['canvas', 'gesturechange', 1.5], ['canvas', 'gestureend', 1.5]]),
      'begin, change and end bubble from the element under the centre as GestureEvents');
    const rooted = [];
    documentElement.addEventListener('gesturestart', (e) => rooted.push(e.type));
    p.w.__studioGesture('begin', 1, 0, 0);
    check(same(rooted, ['gesturestart']), 'with nothing under the centre the document element gets it');
    check(p.w.__studioGesture('spin', 1, 300, 200) === false && p.w.__studioGesture('constructor', 1, 300, 200) === false,
      'an unknown phase dispatches nothing');
    layer.listeners = {};
    const kept = new p.w.GestureEvent('gesturechange', { scale: 2 });
    check(kept.scale === 2 && kept.clientX === 0, 'a page can make its own GestureEvent');
  },

  async beginClipboardNeedsAFreshTrustedGesture() {
    const p = page();
    check(thrown(() => p.w.desktop.beginClipboard(undefined, 'copy')) === TRUSTED, 'no event');
    const synthetic = p.untrusted();
    check(thrown(() => synthetic.dispatch(() => p.w.desktop.beginClipboard(synthetic, 'copy'))) === TRUSTED,
      'an untrusted event');
    check(thrown(() => p.w.desktop.beginClipboard(p.trusted(), 'copy')) === TRUSTED,
      'a trusted event after its dispatch has finished');
    check(thrown(() => p.w.desktop.beginClipboard({ isTrusted: true, eventPhase: 2 }, 'copy')) === TRUSTED,
      'an object that only looks like an event');
    check(thrown(() => p.gesture('select-all')) === TRUSTED, 'a command that is not a clipboard command');
    vm.runInContext("Object.defineProperty(Event.prototype, 'eventPhase', { get() { return 2; } });", p.w);
    check(thrown(() => p.w.desktop.beginClipboard(p.trusted(), 'copy')) === TRUSTED,
      'a page that redefines eventPhase later cannot fake a dispatch');
    check(p.posts.length === 0, 'refused gestures post nothing');

    const event = p.trusted();
    check(thrown(() => p.gesture('copy', event)) === null, 'a trusted event during its dispatch');
    const post = p.last().message;
    check(post.token === token && post.body.type === 'clipboardAuthorize' && post.body.nonce === nonce &&
      post.body.kind === 'clipboardWrite' && UUID.test(post.body.token), 'the authorisation carries nonce, UUID and kind');
    check(thrown(() => p.gesture('paste', event)) === TRUSTED, 'the same event a second time');
    p.gesture('paste-over');
    check(p.last().message.body.kind === 'clipboardRead', 'paste-over asks for a read grant');
  },

  async aGrantIsSpentByTheFirstOperationThatLooksAtIt() {
    const p = page();
    p.gesture('copy');
    p.last().resolve(true);
    check(await rejection(p.w.desktop.clipboardRead()) === EXPLICIT, 'a read with a write grant');
    check(await rejection(p.w.desktop.clipboardWrite({ a: 'b' })) === EXPLICIT, 'the grant is gone after that');

    p.gesture('cut');
    const grantToken = p.last().message.body.token;
    p.last().resolve(true);
    const written = p.w.desktop.clipboardWrite({ 'text/plain': 'x' });
    await Promise.resolve();
    await new Promise((r) => setImmediate(r));
    const write = p.last().message;
    check(write.token === token && same(write.body, { type: 'clipboardWrite', nonce, token: grantToken,
      representations: { 'text/plain': 'x' } }), 'the write carries the grant token and representations');
    p.last().resolve(true);
    check(await written === true, 'the write resolves with the native answer');
  },

  async aGrantLivesTwoThousandMilliseconds() {
    const p = page();
    p.gesture('copy');
    p.last().resolve(true);
    p.advance(2001);
    const before = p.posts.length;
    check(await rejection(p.w.desktop.clipboardWrite({ a: 'b' })) === EXPLICIT, '2001 ms later');
    check(p.posts.length === before, 'an expired grant posts nothing');

    p.gesture('copy');
    p.last().resolve(true);
    p.advance(2000);
    const write = p.w.desktop.clipboardWrite({ a: 'b' }).catch((error) => error);
    await new Promise((r) => setImmediate(r));
    check(p.last().message.body.type === 'clipboardWrite', 'exactly at the expiry the grant still counts');
    p.last().resolve(true);
    await write;
  },

  async aRefusedAuthorisationSurfacesInTheNextOperation() {
    const p = page();
    p.gesture('paste');
    p.last().reject(new Error('Clipboard access requires the active initialized editor window.'));
    check(await rejection(p.w.desktop.clipboardRead()) ===
      'Clipboard access requires the active initialized editor window.', 'the native refusal text');
  },

  async menuCommandsArmAReadyGrant() {
    const p = page();
    const seen = [];
    p.w.desktop.onCommand((id) => { seen.push(id); return `ran ${id}`; });
    const menuToken = '11111111-2222-4333-8444-555555555555';
    check(p.w.__studioCommand('copy', menuToken) === 'ran copy', '__studioCommand returns the handler result');
    const write = p.w.desktop.clipboardWrite({ a: 'b' });
    await new Promise((r) => setImmediate(r));
    check(same(p.last().message.body, { type: 'clipboardWrite', nonce, token: menuToken, representations: { a: 'b' } }),
      'the page writes with the menu token');
    p.last().resolve(true);
    await write;

    p.w.__studioCommand('undo', menuToken);
    check(await rejection(p.w.desktop.clipboardWrite({ a: 'b' })) === EXPLICIT, 'undo with a token arms nothing');
    p.w.__studioCommand('paste', menuToken);
    p.w.__studioCommand('copy', null);
    const read = p.w.desktop.clipboardRead();
    await new Promise((r) => setImmediate(r));
    check(same(p.last().message.body, { type: 'clipboardRead', nonce, token: menuToken }),
      'copy without a token leaves the read grant; a read carries no representations');
    p.last().resolve({});
    await read;
    check(same(seen, ['copy', 'undo', 'paste', 'copy']), 'the handler sees every command id');
  },

  async clipboardMessagesUseThePostFunctionTakenAtInjection() {
    const p = page();
    p.studio.postMessage = function replaced(message) {
      p.posts.push({ message, via: 'replaced', resolve() {}, reject() {} });
      return new Promise(() => {});
    };
    p.w.desktop.ready();
    check(p.last().via === 'replaced', 'ordinary posts look the post function up when called');
    p.gesture('copy');
    check(p.last().via === 'original', 'clipboard posts keep the bound original');
  },

  async emptyRepresentationsAreLeftOut() {
    const p = page();
    for (const empty of ['', 0, null]) {
      p.gesture('copy');
      p.last().resolve(true);
      const write = p.w.desktop.clipboardWrite(empty);
      await new Promise((r) => setImmediate(r));
      check(!('representations' in p.last().message.body), `representations ${JSON.stringify(empty)} left out`);
      p.last().resolve(true);
      await write;
    }
  },

  async handlersAndTheirEmptyValues() {
    const p = page();
    check(p.w.__studioCommand('undo') === undefined, 'no command handler yet: undefined');
    check(p.w.__studioDocument('{}') === undefined, 'no document handler yet: undefined');
    check(await p.w.__studioSave() === false, 'no save handler: false');
    check(thrown(() => p.w.__studioState()) === UNINITIALIZED, 'no state handler');
    check(thrown(() => p.w.__studioNative('fonts-changed')) === UNINITIALIZED, 'no native handler');

    const first = p.w.desktop.onCommand(() => 'first');
    const unregister = p.w.desktop.onCommand(() => 'second');
    check(p.w.__studioCommand('undo') === 'second', 'a later registration replaces the earlier');
    first();
    check(p.w.__studioCommand('undo') === null, 'unregistering clears whatever is registered: null');
    unregister();

    p.w.desktop.onStateRequested(() => ({ id: 'd' }));
    check(same(p.w.__studioState(), { id: 'd' }), '__studioState returns the handler result');
    const calls = [];
    p.w.desktop.onNative((name, value) => { calls.push([name, value]); return 'ok'; });
    check(p.w.__studioNative('screen-color', '#fff') === 'ok' && same(calls, [['screen-color', '#fff']]),
      '__studioNative passes name and value');
    p.w.desktop.onSaveRequested(async () => true);
    check(await p.w.__studioSave() === true, '__studioSave returns the handler result');
    p.w.desktop.onDocument((raw) => raw.length);
    check(p.w.__studioDocument('abc') === 3, '__studioDocument passes the raw text');
  },

  // The contract the page's stand-in desktop is held to as well.
  async keepsTheBridgeContract() {
    const p = page();
    const result = await checkBridge({
      target: p.w, bodies: () => p.posts.map((post) => post.message.body), setTime: p.setTime, nonce, injected: true,
    });
    checks += result.checks;
    failures += result.failures.length;
    for (const label of result.failures) console.log(`FAILED: contract: ${label}`);
  },
};

for (const [name, test] of Object.entries(tests)) {
  try {
    await test();
  } catch (error) {
    failures += 1;
    console.log(`FAILED: ${name} threw ${error && error.stack}`);
  }
}
console.log(`${checks} checks, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
