// The template gallery: a dialog listing the templates; choosing one shows
// "Use template", which opens a new document made from it in a window of
// its own. The gallery closes once that window has been asked for.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { TEMPLATES, templateDocument } from '../model/templates.js';
import { serializeProject } from '../model/document.js';

// `open(raw)` hands the new project text to the desktop; `notify` shows a failure.
export function openTemplateGallery({ ids, open, notify, templates = TEMPLATES }) {
  let chosen = null;
  const use = h('button', { type: 'button', class: 'primary', text: 'Use template' });
  const actions = h('div', { class: 'button-row' }, []);
  const choices = templates.map((template) => {
    const about = h('span', { class: 'template-description', text: template.description });
    about.id = `template-about-${template.id}`;
    const button = h('button', {
      type: 'button',
      class: 'template-choice',
      'aria-pressed': 'false',
      'aria-label': template.name,
      'aria-describedby': about.id,
    }, [h('strong', { class: 'template-name', text: template.name }), about]);
    button.addEventListener('click', () => {
      chosen = template;
      for (const other of list.querySelectorAll('.template-choice')) other.setAttribute('aria-pressed', String(other === button));
      if (!use.isConnected) actions.append(use);
    });
    return button;
  });
  const list = h('div', { class: 'template-list', role: 'group', 'aria-label': 'Templates' }, choices);
  const dialog = openDialog({ title: 'Templates', className: 'template-gallery', body: [list, actions] });
  use.addEventListener('click', async () => {
    if (!chosen) return;
    use.disabled = true;
    try {
      await open(serializeProject(templateDocument(chosen, ids)));
      dialog.close();
    } catch (error) {
      notify(`The template could not be opened: ${error instanceof Error ? error.message : error}`, { error: true });
    } finally {
      use.disabled = false;
    }
  });
  return dialog;
}
