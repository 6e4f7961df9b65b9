// Dialogs: an element with role "dialog", a title and a "Close dialog"
// control; closing removes it. A modal dialog (the default) takes the focus
// on its first control, keeps keys and clipboard gestures from the document
// behind it until it closes (see modal.js), closes on Escape and gives the
// focus back to where it was. A dialog that is not modal (Find) closes on
// Escape pressed inside it.

import { h } from './dom.js';
import { focusableIn, holdModal } from './modal.js';

export function openDialog({ title, className = '', modal = true, body = [], onClose = () => {} }) {
  const backdrop = modal ? h('div', { class: 'dialog-backdrop' }) : null;
  const restore = document.activeElement;
  let closed = false;
  let release = () => {};
  const close = () => {
    if (closed) return;
    closed = true;
    const hadFocus = dialog.contains(document.activeElement);
    release();
    dialog.remove();
    backdrop?.remove();
    onClose();
    if ((modal || hadFocus) && restore instanceof Element && restore !== document.body && restore.isConnected) restore.focus?.();
  };
  const closeButton = h('button', { type: 'button', class: 'icon-button', 'aria-label': 'Close dialog', text: '×', onclick: close });
  const content = h('div', { class: 'dialog-body' }, body);
  // The dialog itself takes a click on its text, so the focus never falls behind it.
  const dialog = h('div', { class: `dialog ${className}`.trim(), role: 'dialog', tabindex: '-1', 'aria-modal': modal ? 'true' : 'false', 'aria-label': title }, [
    h('div', { class: 'dialog-head' }, [h('h2', { text: title }), closeButton]),
    content,
  ]);
  dialog.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      close();
    }
  });
  backdrop?.addEventListener('pointerdown', close);
  document.body.append(...[backdrop, dialog].filter(Boolean));
  const handle = { element: dialog, close };
  if (modal) release = holdModal(handle);
  (focusableIn(content)[0] ?? closeButton).focus();
  return handle;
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
