// Installed local packages of one kind, kept in the page's storage by id.
// What comes back from storage is validated again (`check` is the kind's
// validator of a package object): storage is outside input too.

const MAX_INSTALLED = 32;

export class InstalledPackages {
  #storage;
  #key;
  #check;

  constructor(storage, kind, check) {
    this.#storage = storage;
    this.#key = `zorla.local-${kind}.v1`;
    this.#check = check;
  }

  // The installed packages, in the order they were first installed.
  list() {
    let stored;
    try {
      stored = JSON.parse(this.#storage.getItem(this.#key) ?? '[]');
    } catch {
      return [];
    }
    if (!Array.isArray(stored)) return [];
    const seen = new Set();
    const out = [];
    for (const value of stored.slice(0, MAX_INSTALLED)) {
      const checked = this.#check(value);
      if (!checked.ok || seen.has(checked.package.id)) continue;
      seen.add(checked.package.id);
      out.push(checked.package);
    }
    return out;
  }

  get(id) {
    return this.list().find((p) => p.id === id) ?? null;
  }

  // Adds a package or replaces the one with its id; an error text when it cannot be kept.
  install(pkg) {
    const list = this.list();
    const at = list.findIndex((p) => p.id === pkg.id);
    if (at >= 0) list[at] = pkg;
    else if (list.length >= MAX_INSTALLED) return `At most ${MAX_INSTALLED} packages can be installed.`;
    else list.push(pkg);
    try {
      this.#storage.setItem(this.#key, JSON.stringify(list));
    } catch (error) {
      return `The package could not be kept: ${error instanceof Error ? error.message : error}`;
    }
    return null;
  }
}
