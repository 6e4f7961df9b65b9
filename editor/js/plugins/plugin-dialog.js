// The "Local plugins" dialog: import a package file and review it, install
// it, pick an installed plug-in, grant the permissions it asks for, run it
// in the sandbox worker, read its console, review and apply its proposal
// (one undoable step), and show its interface in an opaque frame.

import { h } from '../view/dom.js';
import { openDialog } from '../view/dialogs.js';
import { InstalledPackages } from '../sandbox/installed.js';
import { chosenBytes, packageInput } from '../sandbox/package-input.js';
import { startSandbox } from '../sandbox/sandbox-run.js';
import { pluginFromObject, readPluginPackage } from './plugin-package.js';
import { pluginCalls } from './plugin-calls.js';
import { applyProposal } from './plugin-proposal.js';
import { showPluginFrame } from './plugin-frame.js';

const MAX_CONSOLE_LINES = 200;
const RUN_SECONDS = 30;

export const installedPlugins = (storage) => new InstalledPackages(storage, 'plugins', pluginFromObject);

export function openLocalPlugins({ editor, storage, createWorker }) {
  const installed = installedPlugins(storage);
  const grants = new Map();
  let reviewed = null;
  let run = null;
  let frame = null;
  let proposal = null;

  const problem = h('p', { class: 'plugin-problem', role: 'alert' });
  const review = h('div', { class: 'plugin-review' });
  const select = h('select', { 'aria-label': 'Installed plugin' });
  const grantBoxes = h('div', { class: 'plugin-grants' });
  const runButton = h('button', { type: 'button', class: 'primary', text: 'Run local plugin', onclick: () => start() });
  const stopButton = h('button', { type: 'button', text: 'Stop local plugin', onclick: () => run?.stop('Stopped') });
  const consoleBox = h('div', { class: 'plugin-console', role: 'log', 'aria-label': 'Plugin console' });
  const proposalBox = h('div', { class: 'plugin-proposal' });
  const frameBox = h('div', { class: 'plugin-frame-area' });

  const log = (text) => {
    consoleBox.append(h('div', { text: `${text}\n` }));
    while (consoleBox.childNodes.length > MAX_CONSOLE_LINES) consoleBox.firstChild.remove();
    consoleBox.scrollTop = consoleBox.scrollHeight;
  };
  const removeFrame = () => {
    frame?.remove();
    frame = null;
  };
  const showProposal = () => {
    proposalBox.replaceChildren();
    if (!proposal) return;
    proposalBox.append(
      h('p', { text: `${proposal.name} proposes:` }),
      h('ul', {}, proposal.review.lines.slice(0, 50).map((line) => h('li', { text: line }))),
      proposal.review.lines.length > 50 ? h('p', { text: `and ${proposal.review.lines.length - 50} more.` }) : null,
      h('button', { type: 'button', class: 'primary', text: 'Apply reviewed plugin proposal', onclick: () => apply() }),
    );
  };
  const apply = () => {
    if (!proposal) return;
    const applied = applyProposal(editor, proposal.review.operations);
    log(applied ? `Applied the proposal of ${proposal.name}.` : 'The page has changed since the proposal was made; it was not applied.');
    proposal = null;
    showProposal();
  };

  const update = () => {
    const list = installed.list();
    const wanted = select.value;
    select.replaceChildren(...list.map((p) => h('option', { value: p.id, text: `${p.name} (${p.id})` })));
    if (list.some((p) => p.id === wanted)) select.value = wanted;
    const pkg = installed.get(select.value);
    grantBoxes.replaceChildren(...(pkg ? pkg.permissions : []).map((permission) => {
      const given = grants.get(pkg.id) ?? new Set();
      const box = h('input', { type: 'checkbox', checked: given.has(permission), 'aria-label': `Grant ${permission}` });
      box.addEventListener('change', () => {
        const next = new Set(grants.get(pkg.id) ?? []);
        if (box.checked) next.add(permission); else next.delete(permission);
        grants.set(pkg.id, next);
      });
      return h('label', { class: 'check' }, [box, h('span', { text: `Grant ${permission}` })]);
    }));
    runButton.disabled = !pkg;
    stopButton.disabled = !run;
  };
  select.addEventListener('change', update);

  const showReview = (pkg) => {
    reviewed = pkg;
    review.replaceChildren();
    if (!pkg) return;
    review.append(
      h('h3', { text: `${pkg.name} (${pkg.id})` }),
      pkg.description ? h('p', { text: pkg.description }) : null,
      h('p', { text: pkg.permissions.length ? `Asks for: ${pkg.permissions.join(', ')}` : 'Asks for no permissions.' }),
      pkg.ui ? h('p', { text: `Has an interface of ${pkg.ui.width} × ${pkg.ui.height}.` }) : null,
      h('pre', { class: 'plugin-code', text: pkg.code }),
      h('button', { type: 'button', class: 'primary', text: 'Install local package', onclick: () => install() }),
    );
  };
  const install = () => {
    if (!reviewed) return;
    const error = installed.install(reviewed);
    if (error) {
      problem.textContent = error;
      return;
    }
    log(`Installed ${reviewed.name} (${reviewed.id}).`);
    const id = reviewed.id;
    showReview(null);
    update();
    select.value = id;
    update();
  };
  const take = async (file) => {
    problem.textContent = '';
    const read = await chosenBytes(file);
    const checked = read.ok ? readPluginPackage(read.bytes) : read;
    if (!checked.ok) {
      showReview(null);
      problem.textContent = checked.error;
      return;
    }
    showReview(checked.package);
  };
  const input = packageInput(take);

  const start = () => {
    const pkg = installed.get(select.value);
    if (!pkg) return;
    run?.stop('Stopped');
    proposal = null;
    showProposal();
    log(`Running ${pkg.name}…`);
    let current = null;
    const calls = pluginCalls(editor, {
      log,
      propose: (checked) => {
        proposal = { name: pkg.name, review: checked };
        showProposal();
      },
      close: () => current.stop(`${pkg.name} closed.`, true),
      showUi: async () => {
        if (!pkg.ui) throw new Error('This plug-in has no interface');
        if (frame) return true;
        frame = await showPluginFrame({
          container: frameBox, html: pkg.ui.html, width: pkg.ui.width, height: pkg.ui.height, title: `${pkg.name} interface`,
          onMessage: (value) => current.deliver(value),
        });
        if (current.ended) removeFrame();
        return true;
      },
      postUi: (value) => {
        if (!frame) throw new Error('The interface is not shown');
        return frame.post(value);
      },
    });
    current = startSandbox({
      code: pkg.code,
      methods: calls,
      grants: [...(grants.get(pkg.id) ?? [])],
      keep: () => frame !== null,
      timeoutMs: RUN_SECONDS * 1000,
      createWorker,
      onEnd: (result) => {
        log(result.ok ? (result.message || `${pkg.name} finished.`) : `${pkg.name} stopped: ${result.message}`);
        removeFrame();
        if (run === current) run = null;
        update();
      },
    });
    if (!current.ended) run = current;
    update();
  };

  const dialog = openDialog({
    title: 'Local plugins',
    className: 'local-plugins-dialog',
    body: [
      h('div', { class: 'button-row' }, [
        h('button', { type: 'button', 'aria-label': 'Import local plugin package', text: 'Import local plugin package', onclick: () => input.click() }),
        input,
      ]),
      problem,
      review,
      h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Installed plugin' }), select]),
      grantBoxes,
      h('div', { class: 'button-row' }, [runButton, stopButton]),
      consoleBox,
      proposalBox,
      frameBox,
      h('div', { class: 'button-row' }, [h('button', { type: 'button', text: 'Close local plugins', onclick: () => dialog.close() })]),
    ],
    onClose: () => {
      run?.stop('The dialog was closed');
      removeFrame();
    },
  });
  update();
  return dialog;
}
