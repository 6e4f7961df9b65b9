// What a plug-in's code may ask of the editor, each call with the permission
// it needs. Answers are plain copies: nothing of the page's own objects
// reaches the worker.

import { reviewProposal } from './plugin-proposal.js';
import { plainSize } from '../sandbox/sandbox-run.js';

const MAX_LAYERS = 10000;
const MAX_LOG_CHARS = 500;

const copy = (layers) => JSON.parse(JSON.stringify(layers.slice(0, MAX_LAYERS)));

// `hooks`: log(text), propose(review), showUi(), postUi(value), close().
export function pluginCalls(editor, hooks) {
  return {
    readSelection: { permission: 'selection:read', run: () => copy(editor.selectedLayers) },
    readDocument: {
      permission: 'document:read',
      run: () => {
        const page = editor.page;
        return { id: editor.doc.id, name: editor.doc.name, page: { id: page.id, name: page.name, nodes: copy(page.nodes) }, truncated: page.nodes.length > MAX_LAYERS };
      },
    },
    propose: {
      permission: 'document:write',
      run: ([proposal]) => {
        const review = reviewProposal(proposal, editor.page);
        if (!review.ok) throw new Error(review.error);
        hooks.propose(review);
        return true;
      },
    },
    log: {
      permission: null,
      run: ([text]) => {
        hooks.log(String(text ?? '').slice(0, MAX_LOG_CHARS));
        return true;
      },
    },
    close: { permission: null, run: () => hooks.close() },
    'ui.show': { permission: 'ui:show', run: () => hooks.showUi() },
    'ui.postMessage': {
      permission: 'ui:show',
      run: ([value]) => {
        if (plainSize(value) < 0 || plainSize(value) > 64 * 1024) throw new Error('The message is not plain data of at most 64 KB');
        return hooks.postUi(value);
      },
    },
  };
}
