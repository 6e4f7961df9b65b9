// The sidebar's tabs: each shows its panel and hides the others. Arrow keys
// move between tabs; only the chosen one is in the Tab order.

import { h } from './dom.js';

export function sidebarTabs(tablist, panels) {
  const tabs = panels.map(({ name, panel }) => h('button', {
    type: 'button', role: 'tab', class: 'sidebar-tab', text: name, 'aria-controls': panel.id,
  }));
  const select = (name) => {
    panels.forEach((entry, i) => {
      const chosen = entry.name === name;
      tabs[i].setAttribute('aria-selected', String(chosen));
      tabs[i].tabIndex = chosen ? 0 : -1;
      entry.panel.hidden = !chosen;
      if (chosen) entry.onShow?.();
    });
  };
  tabs.forEach((tab, i) => tab.addEventListener('click', () => select(panels[i].name)));
  tablist.addEventListener('keydown', (event) => {
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    const at = tabs.indexOf(event.target);
    if (!step || at < 0) return;
    const next = tabs[(at + step + tabs.length) % tabs.length];
    select(panels[tabs.indexOf(next)].name);
    next.focus();
  });
  tablist.replaceChildren(...tabs);
  select(panels[0].name);
  return {
    select,
    selected: () => panels.find((entry) => !entry.panel.hidden)?.name ?? null,
  };
}
