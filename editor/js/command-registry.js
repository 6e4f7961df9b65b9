// Command ids to actions. Menus, the toolbar, shortcuts and the desktop all
// run commands by id through one registry.

export class CommandRegistry {
  #commands = new Map();

  register(id, run) {
    this.#commands.set(id, run);
    return this;
  }

  registerAll(table) {
    for (const [id, run] of Object.entries(table)) this.register(id, run);
    return this;
  }

  has(id) {
    return this.#commands.has(id);
  }

  get ids() {
    return [...this.#commands.keys()];
  }

  // Resolves once the command has been carried out: to false for an unknown
  // id or a command that had nothing to act on, else to true or its value.
  async run(id, ...args) {
    const command = this.#commands.get(id);
    if (!command) return false;
    const result = await command(...args);
    return result === undefined ? true : result;
  }
}
