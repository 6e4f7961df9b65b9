// Holds a bridge (the script the desktop injects, or the page's stand-in for
// it) to main/bridge/bridge-contract.json: the members of window.desktop and
// the messages they post, the page functions and their handlers, the
// clipboard grant and the error texts.

import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const CONTRACT = JSON.parse(readFileSync(
  resolve(dirname(fileURLToPath(import.meta.url)), '../../main/bridge/bridge-contract.json'), 'utf8'));

const text = (value) => JSON.stringify(value);
const settle = () => new Promise((done) => setTimeout(done, 0));

// The error text of a call that fails at once or within a turn; null when
// it does not (a post the stand-in never answers stays pending).
async function failureOf(fn) {
  try {
    const result = fn();
    if (!result || typeof result.then !== 'function') return null;
    return await Promise.race([result.then(() => null, (error) => error && error.message), settle().then(() => null)]);
  } catch (error) {
    return error && error.message;
  }
}

// `bridge`: {target (the window), bodies() (the messages posted so far),
// setTime(ms) (the bridge's clock), nonce, injected (true for the desktop's
// own script)}. Returns the failed checks' labels and the number of checks.
export async function checkBridge({ target, bodies, setTime, nonce, injected }) {
  const failures = [];
  let checks = 0;
  const check = (ok, label) => {
    checks += 1;
    if (!ok) failures.push(label);
  };
  const { errors } = CONTRACT;
  const desktop = target.desktop;
  const last = () => bodies().at(-1);

  const members = [...CONTRACT.posts.map((p) => p.call[0]), ...CONTRACT.clipboard, ...CONTRACT.handlers.map((h) => h.register)];
  check(text(Object.keys(desktop ?? {}).sort()) === text([...new Set(members)].sort()),
    `window.desktop has the contract's members: ${Object.keys(desktop ?? {}).sort()}`);
  for (const name of Object.keys(CONTRACT.desktopOnly)) {
    if (injected) check(typeof target[name] === 'function', `${name} is defined`);
  }

  for (const { call: [name, ...args], message } of CONTRACT.posts) {
    const before = bodies().length;
    desktop[name]?.(...args);
    check(bodies().length === before + 1 && text(last()) === text(message),
      `${name}(${args.map(text)}) posts ${text(message)}, not ${text(last())}`);
  }

  for (const { register, page, call, passes, without } of CONTRACT.handlers) {
    const fn = target[page];
    check(typeof fn === 'function', `${page} is defined`);
    if (typeof fn !== 'function') continue;
    const unset = async (label) => {
      if (without === 'resolves false') check(await fn(...call) === false, `${page} ${label} resolves false`);
      else if (without === 'throws uninitialized') check(await failureOf(() => fn(...call)) === errors.uninitialized, `${page} ${label} throws "${errors.uninitialized}"`);
      else check(fn(...call) === (label === 'before registration' ? undefined : null), `${page} ${label} returns the empty handler`);
    };
    await unset('before registration');
    let got = null;
    const unregister = desktop[register]((...received) => {
      got = received;
      return 'answer';
    });
    check(await fn(...call) === 'answer' && text(got) === text(passes), `${page}(${call.map(text)}) hands ${register}'s handler ${text(passes)}`);
    unregister();
    await unset('after unregistering');
  }

  // The clipboard: nothing without a grant; a command's grant for its own
  // kind, once, until it expires.
  check(await failureOf(() => desktop.beginClipboard({ isTrusted: false }, 'copy')) === errors.untrusted,
    `beginClipboard refuses an untrusted event with "${errors.untrusted}"`);
  check(await failureOf(() => desktop.clipboardWrite({ nodes: '{}' })) === errors.noGrant, `clipboardWrite without a grant fails with "${errors.noGrant}"`);
  let clock = 10_000;
  setTime(clock);
  for (const [id, kind] of Object.entries(CONTRACT.clipboardCommands)) {
    const token = `token-${id}`;
    target.__studioCommand(id, token);
    const representations = kind === 'clipboardWrite' ? { nodes: '{}' } : undefined;
    desktop[kind](representations);
    await settle();
    const expected = representations ? { type: kind, nonce, token, representations } : { type: kind, nonce, token };
    check(text(last()) === text(expected), `"${id}" with a token lets ${kind} post ${text(expected)}, not ${text(last())}`);
    check(await failureOf(() => desktop[kind](representations)) === errors.noGrant, `"${id}"'s grant is used once`);
  }
  target.__studioCommand('paste', 'token-paste');
  check(await failureOf(() => desktop.clipboardWrite({ nodes: '{}' })) === errors.noGrant, 'a paste grant does not write');
  target.__studioCommand('undo', 'token-undo');
  check(await failureOf(() => desktop.clipboardWrite({ nodes: '{}' })) === errors.noGrant, 'another command\'s token grants nothing');
  for (const [wait, passes] of [[CONTRACT.grantMilliseconds, true], [CONTRACT.grantMilliseconds + 1, false]]) {
    clock += 10_000;
    setTime(clock);
    target.__studioCommand('copy', 'token-late');
    setTime(clock + wait);
    const failure = await failureOf(() => desktop.clipboardWrite({ nodes: '{}' }));
    check(passes ? failure === null : failure === errors.noGrant, `a grant ${wait} ms old ${passes ? 'still counts' : 'has expired'}`);
  }
  return { failures, checks };
}
