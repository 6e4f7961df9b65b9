// The "Local widgets" dialog: choose a widget package file, review it and
// grant what it asks for, install it, and insert an installed widget into
// the page (the dialog closes; the widget draws from its first run).

import { h } from '../view/dom.js';
import { openDialog } from '../view/dialogs.js';
import { InstalledPackages } from '../sandbox/installed.js';
import { chosenBytes, packageInput } from '../sandbox/package-input.js';
import { readWidgetPackage, widgetFromObject } from './widget-package.js';
import { insertWidget } from './widget-runtime.js';

export const installedWidgets = (storage) => new InstalledPackages(storage, 'widgets', widgetFromObject);

export function openLocalWidgets({ editor, storage, notify, createWorker }) {
  const installed = installedWidgets(storage);
  let reviewed = null;
  const problem = h('p', { class: 'plugin-problem', role: 'alert' });
  const review = h('div', { class: 'plugin-review' });
  const list = h('ul', { class: 'widget-list', 'aria-label': 'Installed widgets' });

  const insert = async (pkg) => {
    dialog.close();
    const inserted = await insertWidget({ editor, pkg, createWorker });
    if (!inserted.ok) notify(`${pkg.name} could not be inserted: ${inserted.error ?? 'the page did not take it'}`, { error: true });
  };
  const showList = () => {
    list.replaceChildren(...installed.list().map((pkg) => h('li', {}, [
      h('span', { text: `${pkg.name} (${pkg.id})` }),
      h('button', { type: 'button', text: `Insert ${pkg.name}`, onclick: () => insert(pkg) }),
    ])));
  };
  const showReview = (pkg) => {
    reviewed = pkg;
    review.replaceChildren();
    if (!pkg) return;
    const boxes = pkg.permissions.map((permission) => h('input', { type: 'checkbox', 'aria-label': `Grant ${permission}`, value: permission }));
    review.append(
      h('h3', { text: `${pkg.name} (${pkg.id})` }),
      pkg.description ? h('p', { text: pkg.description }) : null,
      h('p', { text: `${pkg.size.width} × ${pkg.size.height}${pkg.resizable ? ', resizable' : ''}. ${pkg.permissions.length ? `Asks for: ${pkg.permissions.join(', ')}` : 'Asks for no permissions.'}` }),
      ...boxes.map((box) => h('label', { class: 'check' }, [box, h('span', { text: box.getAttribute('aria-label') })])),
      h('pre', { class: 'plugin-code', text: pkg.code }),
      h('button', {
        type: 'button', class: 'primary', text: 'Install widget',
        onclick: () => {
          const granted = boxes.filter((b) => b.checked).map((b) => b.value);
          const error = installed.install({ ...reviewed, granted });
          if (error) {
            problem.textContent = error;
            return;
          }
          showReview(null);
          showList();
        },
      }),
    );
  };
  const input = packageInput(async (file) => {
    problem.textContent = '';
    const read = await chosenBytes(file);
    const checked = read.ok ? readWidgetPackage(read.bytes) : read;
    showReview(checked.ok ? checked.package : null);
    if (!checked.ok) problem.textContent = checked.error;
  });

  const dialog = openDialog({
    title: 'Local widgets',
    className: 'local-plugins-dialog',
    body: [
      h('div', { class: 'button-row' }, [h('button', { type: 'button', 'aria-label': 'Choose widget package', text: 'Choose widget package', onclick: () => input.click() }), input]),
      problem,
      review,
      list,
    ],
  });
  showList();
  return dialog;
}
