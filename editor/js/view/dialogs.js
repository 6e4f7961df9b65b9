// Dialogs: an element with role "dialog", a title and a "Close dialog"
// control; closing removes it. Escape closes the dialog it is pressed in.

import { h } from './dom.js';

export function openDialog({ title, className = '', modal = true, body = [], onClose = () => {} }) {
  const backdrop = modal ? h('div', { class: 'dialog-backdrop' }) : null;
  const restore = document.activeElement;
  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    dialog.remove();
    backdrop?.remove();
    onClose();
    if (modal && restore instanceof HTMLElement && restore.isConnected) restore.focus();
  };
  const dialog = h('div', { class: `dialog ${className}`.trim(), role: 'dialog', 'aria-modal': modal ? 'true' : 'false', 'aria-label': title }, [
    h('div', { class: 'dialog-head' }, [
      h('h2', { text: title }),
      h('button', { type: 'button', class: 'icon-button', 'aria-label': 'Close dialog', text: '×', onclick: close }),
    ]),
    h('div', { class: 'dialog-body' }, body),
  ]);
  dialog.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      close();
    }
  });
  backdrop?.addEventListener('pointerdown', close);
  document.body.append(...[backdrop, dialog].filter(Boolean));
  return { element: dialog, close };
}

// Asks for a name; resolves to the trimmed text, or null when cancelled.
export function askName(title, current) {
  return new Promise((resolve) => {
    let answer = null;
    const input = h('input', { type: 'text', value: current, 'aria-label': 'Name' });
    const dialog = openDialog({
      title,
      className: 'name-dialog',
      body: [
        input,
        h('div', { class: 'button-row' }, [
          h('button', { type: 'button', text: 'Cancel', onclick: () => dialog.close() }),
          h('button', { type: 'submit', class: 'primary', text: 'Rename', onclick: () => { answer = input.value.trim(); dialog.close(); } }),
        ]),
      ],
      onClose: () => resolve(answer || null),
    });
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        answer = input.value.trim();
        dialog.close();
      }
    });
    input.focus();
    input.select();
  });
}
