// Undo history with a saved mark. Every state of the document gets a version
// number; the document is dirty when the version shown is not the one last
// saved, so undoing back to the saved state makes it clean again. Only the
// present state is kept whole: each step is the patch between two states, so
// a long history of small edits to a large page costs little.

import { applyPatch, diffDocument } from './patch.js';

export class History {
  #present;
  #versions = [];
  #patches = [];
  #index = 0;
  #nextVersion = 1;
  #saved = null;
  #revision = 0;
  #limit;
  #mergeKey = null;
  #mergeBase = null;
  #last = null;

  // `steps` (patches, oldest first, the last one leading to `doc`) restores
  // an undo history kept elsewhere; `savedAt` counts the undos back to the
  // saved state, null when it is not among them.
  constructor(doc, { dirty = false, limit = 200, steps = [], savedAt = null } = {}) {
    this.#limit = Math.max(1, limit);
    this.#start(doc, dirty);
    const kept = steps.slice(Math.max(0, steps.length - this.#limit + 1));
    if (kept.length === 0) return;
    this.#patches = kept;
    this.#versions = kept.map(() => this.#nextVersion++).concat(this.#versions);
    this.#index = kept.length;
    // A clean document is saved as shown; a dirty one at an earlier step, if any.
    const earlier = Number.isInteger(savedAt) && savedAt > 0 && savedAt <= kept.length;
    if (dirty) this.#saved = earlier ? this.#versions[kept.length - savedAt] : null;
  }

  // The last `count` undo steps and where the saved state lies among them,
  // in the form the constructor takes back.
  undoSteps(count) {
    const from = Math.max(0, this.#index - count);
    const at = this.#versions.indexOf(this.#saved);
    const savedAt = at >= from && at <= this.#index ? this.#index - at : null;
    return { steps: this.#patches.slice(from, this.#index), savedAt };
  }

  #start(doc, dirty) {
    this.#mergeKey = null;
    this.#mergeBase = null;
    this.#present = doc;
    const version = this.#nextVersion++;
    this.#versions = [version];
    this.#patches = [];
    this.#index = 0;
    this.#saved = dirty ? null : version;
    this.#last = null;
  }

  get present() { return this.#present; }
  get version() { return this.#versions[this.#index]; }
  // Counts every change of the document shown, undo and redo included.
  get revision() { return this.#revision; }
  get dirty() { return this.#saved !== this.version; }
  get canUndo() { return this.#index > 0; }
  get canRedo() { return this.#index < this.#versions.length - 1; }
  // The patch between the state before the last commit, undo or redo and the
  // present; null after a reset.
  get lastChange() { return this.#last; }

  // Successive commits with the same merge key (typing into one field, say)
  // replace each other and undo as one step.
  commit(doc, mergeKey = null) {
    if (doc === this.#present) return false;
    this.#last = diffDocument(this.#present, doc);
    if (mergeKey !== null && mergeKey === this.#mergeKey && this.#index > 0 && this.#index === this.#versions.length - 1) {
      this.#patches[this.#index - 1] = diffDocument(this.#mergeBase, doc);
      this.#versions[this.#index] = this.#nextVersion++;
    } else {
      this.#mergeKey = mergeKey;
      this.#mergeBase = this.#present;
      this.#patches.splice(this.#index);
      this.#versions.splice(this.#index + 1);
      this.#patches.push(this.#last);
      this.#versions.push(this.#nextVersion++);
      const over = this.#versions.length - this.#limit;
      if (over > 0) {
        this.#versions.splice(0, over);
        this.#patches.splice(0, over);
      }
      this.#index = this.#versions.length - 1;
    }
    this.#present = doc;
    this.#revision += 1;
    return true;
  }

  undo() {
    if (!this.canUndo) return false;
    this.#step(-1);
    return true;
  }

  redo() {
    if (!this.canRedo) return false;
    this.#step(1);
    return true;
  }

  #step(direction) {
    this.#mergeKey = null;
    this.#mergeBase = null;
    const before = this.#present;
    const patch = this.#patches[direction < 0 ? this.#index - 1 : this.#index];
    this.#present = applyPatch(before, patch, direction > 0);
    // What a patch changed reads the same in either direction.
    this.#last = patch;
    this.#index += direction;
    this.#revision += 1;
  }

  // Replaces the whole history, as opening another project text does.
  reset(doc, { dirty = false } = {}) {
    this.#start(doc, dirty);
    this.#revision += 1;
  }

  // Gives the document another name without a step of its own: the name
  // holds for every state, since no step changes it.
  rename(name) {
    this.#present = { ...this.#present, name };
    if (this.#mergeBase) this.#mergeBase = { ...this.#mergeBase, name };
    this.#revision += 1;
  }

  // Marks a version as the one on disk. A save passes the version it wrote,
  // so edits made while the save was running stay unsaved.
  markSaved(version = this.version) {
    this.#saved = version;
  }
}
