// The page's stand-in desktop keeps the bridge contract the desktop's
// injected script keeps (tests/unit/main/bridge-script-harness.mjs holds the
// injected script to the same contract).
import test from 'node:test';
import assert from 'node:assert/strict';
import { CONTRACT, checkBridge } from './bridge-contract.mjs';
import { installBridge } from '../../editor/dev/fake-desktop.js';

function fakeBridge() {
  const target = {};
  const posted = [];
  let time = 0;
  const { nonce } = installBridge(target, (message) => {
    posted.push(message);
    return Promise.resolve(true);
  }, { now: () => time });
  return { target, bodies: () => posted, setTime: (ms) => { time = ms; }, nonce, injected: false };
}

test('the stand-in desktop keeps the bridge contract', async () => {
  const { failures, checks } = await checkBridge(fakeBridge());
  assert.deepEqual(failures, []);
  assert.ok(checks > CONTRACT.posts.length + CONTRACT.handlers.length, `${checks} checks ran`);
});

test('the contract check sees a bridge that drifts', async () => {
  const renamed = fakeBridge();
  renamed.target.desktop.importFiles = () => renamed.target.desktop.open();
  const wrongText = fakeBridge();
  const { clipboardWrite } = wrongText.target.desktop;
  wrongText.target.desktop.clipboardWrite = (reps) => clipboardWrite(reps).catch(() => { throw new Error('No.'); });
  const moreMembers = fakeBridge();
  moreMembers.target.desktop.print = () => null;
  const [a, b, c] = await Promise.all([renamed, wrongText, moreMembers].map(checkBridge));
  assert.match(a.failures.join('\n'), /importFiles\(\) posts \{"type":"importFiles"\}, not \{"type":"open"\}/);
  assert.match(b.failures.join('\n'), /clipboardWrite without a grant fails/);
  assert.match(c.failures.join('\n'), /window\.desktop has the contract's members/);
});
