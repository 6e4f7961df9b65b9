// A small document for the page's view tests under node: elements, text,
// attributes, classes, inline styles, events and simple selectors, with every
// change logged ({type, target}) so a test can count what an edit touched.

export const mutations = [];
// As a MutationObserver on the document sees them: changes to nodes that are
// not in the document (a row being built) are not logged.
function log(record) {
  if (record.target.isConnected) mutations.push(record);
}

class FakeNode {
  parentNode = null;
  childNodes = [];

  get firstChild() { return this.childNodes[0] ?? null; }
  get lastChild() { return this.childNodes[this.childNodes.length - 1] ?? null; }
  get nextSibling() {
    const siblings = this.parentNode?.childNodes;
    return siblings ? siblings[siblings.indexOf(this) + 1] ?? null : null;
  }
  get parentElement() { return this.parentNode instanceof FakeElement ? this.parentNode : null; }
  get isConnected() {
    let node = this;
    while (node.parentNode) node = node.parentNode;
    return node === globalThis.document?.documentElement;
  }
  get textContent() { return this.childNodes.map((c) => c.textContent).join(''); }
  set textContent(value) {
    this.replaceChildren(...(value === '' ? [] : [new FakeText(String(value))]));
  }

  contains(other) {
    for (let node = other; node; node = node.parentNode) if (node === this) return true;
    return false;
  }

  insertBefore(node, before) {
    if (node.parentNode) node.parentNode.#detach(node);
    const at = before ? this.childNodes.indexOf(before) : -1;
    if (at < 0) this.childNodes.push(node); else this.childNodes.splice(at, 0, node);
    node.parentNode = this;
    log({ type: 'childList', target: this });
    return node;
  }

  appendChild(node) { return this.insertBefore(node, null); }

  append(...nodes) {
    for (const node of nodes) this.appendChild(node instanceof FakeNode ? node : new FakeText(String(node)));
  }

  #detach(node) {
    this.childNodes.splice(this.childNodes.indexOf(node), 1);
    node.parentNode = null;
    log({ type: 'childList', target: this });
  }

  removeChild(node) {
    this.#detach(node);
    return node;
  }

  remove() {
    this.parentNode?.removeChild(this);
  }

  replaceWith(node) {
    const parent = this.parentNode;
    if (!parent) return;
    parent.insertBefore(node, this);
    this.remove();
  }

  replaceChildren(...nodes) {
    for (const child of [...this.childNodes]) this.removeChild(child);
    this.append(...nodes);
  }
}

class FakeText extends FakeNode {
  #data;
  constructor(data) { super(); this.#data = data; }
  get textContent() { return this.#data; }
  set textContent(value) { this.#data = String(value); log({ type: 'characterData', target: this }); }
}

function styleOf(element) {
  const values = new Map();
  const note = () => log({ type: 'attributes', target: element, name: 'style' });
  return new Proxy({}, {
    get(_, key) {
      if (key === 'cssText') return [...values].map(([k, v]) => `${k}: ${v}`).join('; ');
      if (key === 'setProperty') return (name, value) => { values.set(name, String(value)); note(); };
      return values.get(key) ?? '';
    },
    set(_, key, value) {
      if (key === 'cssText') {
        values.clear();
        for (const part of String(value).split(';')) {
          const at = part.indexOf(':');
          if (at > 0) values.set(part.slice(0, at).trim(), part.slice(at + 1).trim());
        }
      } else {
        values.set(key, String(value));
      }
      note();
      return true;
    },
  });
}

// Selectors made of a tag, .classes and [attr] or [attr="value"] parts, in
// comma-separated alternatives; enough for the views.
function matcher(selector) {
  const alternatives = selector.split(',').map((text) => {
    const parts = [];
    const re = /([a-zA-Z][\w-]*)|\.([\w-]+)|\[([\w-]+)(?:=["']?([^"'\]]*)["']?)?\]/g;
    let m;
    while ((m = re.exec(text.trim()))) parts.push(m);
    return (el) => parts.every(([, tag, cls, attr, value]) => {
      if (tag) return el.localName === tag.toLowerCase();
      if (cls) return el.classList.contains(cls);
      return el.hasAttribute(attr) && (value === undefined || el.getAttribute(attr) === value);
    });
  });
  return (el) => alternatives.some((test) => test(el));
}

export class FakeElement extends FakeNode {
  #attributes = new Map();
  #listeners = new Map();
  #style = styleOf(this);

  constructor(localName, namespaceURI) {
    super();
    this.localName = localName;
    this.namespaceURI = namespaceURI;
  }

  get tagName() { return this.localName.toUpperCase(); }
  get children() { return this.childNodes.filter((c) => c instanceof FakeElement); }
  get style() { return this.#style; }
  set style(value) { this.#style.cssText = value; }
  get id() { return this.getAttribute('id') ?? ''; }
  get className() { return this.getAttribute('class') ?? ''; }

  setAttribute(name, value) {
    this.#attributes.set(name, String(value));
    log({ type: 'attributes', target: this, name });
  }
  getAttribute(name) { return this.#attributes.has(name) ? this.#attributes.get(name) : null; }
  hasAttribute(name) { return this.#attributes.has(name); }
  removeAttribute(name) {
    if (this.#attributes.delete(name)) log({ type: 'attributes', target: this, name });
  }
  get attributeNames() { return [...this.#attributes.keys()]; }

  get classList() {
    const element = this;
    const list = () => (element.getAttribute('class') ?? '').split(/\s+/).filter(Boolean);
    const write = (names) => element.setAttribute('class', names.join(' '));
    return {
      contains: (name) => list().includes(name),
      add: (name) => { if (!list().includes(name)) write([...list(), name]); },
      remove: (name) => { if (list().includes(name)) write(list().filter((n) => n !== name)); },
      toggle: (name, force) => {
        const on = force ?? !list().includes(name);
        if (on !== list().includes(name)) write(on ? [...list(), name] : list().filter((n) => n !== name));
        return on;
      },
    };
  }

  get dataset() {
    const element = this;
    return new Proxy({}, { get: (_, key) => element.getAttribute(`data-${String(key).replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`) ?? undefined });
  }

  addEventListener(type, listener) {
    if (!this.#listeners.has(type)) this.#listeners.set(type, []);
    this.#listeners.get(type).push(listener);
  }
  removeEventListener(type, listener) {
    this.#listeners.set(type, (this.#listeners.get(type) ?? []).filter((l) => l !== listener));
  }
  dispatchEvent(event) {
    for (let node = this; node; node = node.parentNode) {
      const listeners = node instanceof FakeElement ? node.#listeners.get(event.type) ?? [] : [];
      for (const listener of listeners) listener.call(node, Object.assign(event, { target: event.target ?? this }));
      if (!event.bubbles) break;
    }
    return true;
  }
  click() { this.dispatchEvent({ type: 'click', bubbles: true, shiftKey: false }); }
  focus() { globalThis.document.activeElement = this; }
  blur() {}
  select() {}

  querySelectorAll(selector) {
    const test = matcher(selector);
    const out = [];
    const walk = (node) => {
      for (const child of node.children) {
        if (test(child)) out.push(child);
        walk(child);
      }
    };
    walk(this);
    return out;
  }
  querySelector(selector) { return this.querySelectorAll(selector)[0] ?? null; }
  matches(selector) { return matcher(selector)(this); }
  closest(selector) {
    const test = matcher(selector);
    for (let node = this; node instanceof FakeElement; node = node.parentNode) if (test(node)) return node;
    return null;
  }
  getBoundingClientRect() { return { left: 0, top: 0, width: 0, height: 0, right: 0, bottom: 0 }; }

  // The element as markup, attributes sorted, for comparing two drawings.
  get outerHTML() {
    const attrs = [...this.#attributes].sort(([a], [b]) => a.localeCompare(b)).map(([k, v]) => ` ${k}="${v}"`).join('');
    const inner = this.childNodes.map((c) => (c instanceof FakeElement ? c.outerHTML : c.textContent)).join('');
    return `<${this.localName}${attrs}>${inner}</${this.localName}>`;
  }
  // Markup as the views write it: elements with quoted attributes, text and
  // the five XML entities.
  set innerHTML(markup) {
    const unescape = (text) => text.replace(/&(amp|lt|gt|quot|apos);/g, (_, e) => ({ amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" })[e]);
    this.replaceChildren();
    const stack = [this];
    for (const m of markup.matchAll(/<\/([\w:-]+)>|<([\w:-]+)((?:\s+[\w:-]+="[^"]*")*)\s*(\/?)>|([^<]+)/g)) {
      const top = stack[stack.length - 1];
      if (m[1]) {
        stack.pop();
      } else if (m[2]) {
        const element = new FakeElement(m[2], this.namespaceURI);
        for (const [, name, value] of m[3].matchAll(/([\w:-]+)="([^"]*)"/g)) element.setAttribute(name, unescape(value));
        top.append(element);
        if (!m[4]) stack.push(element);
      } else {
        top.append(new FakeText(unescape(m[5])));
      }
    }
  }
  get innerHTML() { return this.childNodes.map((c) => (c instanceof FakeElement ? c.outerHTML : c.textContent)).join(''); }
  insertAdjacentHTML(where, markup) {
    if (where !== 'beforeend') throw new Error(`insertAdjacentHTML ${where} is not modelled`);
    const parsed = new FakeElement('g', this.namespaceURI);
    parsed.innerHTML = markup;
    this.append(...parsed.childNodes);
  }
}

// Installs the document and the few globals the views use.
export function installDom() {
  const documentElement = new FakeElement('html', 'http://www.w3.org/1999/xhtml');
  const body = new FakeElement('body', 'http://www.w3.org/1999/xhtml');
  documentElement.append(body);
  const doc = {
    documentElement,
    body,
    activeElement: body,
    title: '',
    createElement: (tag) => new FakeElement(tag.toLowerCase(), 'http://www.w3.org/1999/xhtml'),
    createElementNS: (ns, tag) => new FakeElement(tag, ns),
    createTextNode: (text) => new FakeText(text),
    addEventListener: () => {},
  };
  Object.assign(globalThis, {
    document: doc,
    Node: FakeNode,
    Element: FakeElement,
    CSS: { escape: (value) => String(value).replace(/["\\]/g, '\\$&') },
    ResizeObserver: class { observe() {} disconnect() {} },
    requestAnimationFrame: (fn) => setTimeout(fn, 0),
  });
  return doc;
}

// How many logged changes fell inside `root` (root itself included).
export function changesWithin(root, from = 0) {
  return mutations.slice(from).filter((m) => root.contains(m.target)).length;
}
