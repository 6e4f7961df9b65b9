// Undo history with a saved mark. Every state of the document gets a version
// number; the document is dirty when the version shown is not the one last
// saved, so undoing back to the saved state makes it clean again.

export class History {
  #entries = [];
  #index = 0;
  #nextVersion = 1;
  #saved = null;
  #revision = 0;
  #limit;
  #mergeKey = null;

  constructor(doc, { dirty = false, limit = 200 } = {}) {
    this.#limit = Math.max(1, limit);
    this.#start(doc, dirty);
  }

  #start(doc, dirty) {
    this.#mergeKey = null;
    const version = this.#nextVersion++;
    this.#entries = [{ doc, version }];
    this.#index = 0;
    this.#saved = dirty ? null : version;
  }

  get present() { return this.#entries[this.#index].doc; }
  get version() { return this.#entries[this.#index].version; }
  // Counts every change of the document shown, undo and redo included.
  get revision() { return this.#revision; }
  get dirty() { return this.#saved !== this.version; }
  get canUndo() { return this.#index > 0; }
  get canRedo() { return this.#index < this.#entries.length - 1; }

  // Successive commits with the same merge key (typing into one field, say)
  // replace each other and undo as one step.
  commit(doc, mergeKey = null) {
    if (doc === this.present) return false;
    if (mergeKey !== null && mergeKey === this.#mergeKey && this.#index > 0 && this.#index === this.#entries.length - 1) {
      this.#entries[this.#index] = { doc, version: this.#nextVersion++ };
      this.#revision += 1;
      return true;
    }
    this.#mergeKey = mergeKey;
    this.#entries.splice(this.#index + 1);
    this.#entries.push({ doc, version: this.#nextVersion++ });
    if (this.#entries.length > this.#limit) this.#entries.splice(0, this.#entries.length - this.#limit);
    this.#index = this.#entries.length - 1;
    this.#revision += 1;
    return true;
  }

  undo() {
    if (!this.canUndo) return false;
    this.#mergeKey = null;
    this.#index -= 1;
    this.#revision += 1;
    return true;
  }

  redo() {
    if (!this.canRedo) return false;
    this.#mergeKey = null;
    this.#index += 1;
    this.#revision += 1;
    return true;
  }

  // Replaces the whole history, as opening another project text does.
  reset(doc, { dirty = false } = {}) {
    this.#start(doc, dirty);
    this.#revision += 1;
  }

  // Marks a version as the one on disk. A save passes the version it wrote,
  // so edits made while the save was running stay unsaved.
  markSaved(version = this.version) {
    this.#saved = version;
  }
}
