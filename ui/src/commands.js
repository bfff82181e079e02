'use strict';

import { listen } from './bridge.js';
import { byId } from './dom.js';
import { activeTab, setTab } from './tabs.js';
import { toggleTheme } from './theme.js';
import { armConfirm, startPick } from './wb/index.js';

function openImage() {
  const chooser = activeTab() === 'wb' ? byId('wbFile') : byId('fileInput');
  chooser?.click();
}

export const commands = {
  'open-image': openImage,
  pick: startPick,
  confirm: armConfirm,
  'tab-wb': () => setTab('wb'),
  'tab-exp': () => setTab('exp'),
  'toggle-theme': toggleTheme,
};

// Looked up when it fires, not when bound, so a command added later still runs.
export function run(name) {
  return () => {
    if (Object.hasOwn(commands, name)) commands[name]();
  };
}

const SHORTCUTS = {
  o: 'open-image',
  p: 'pick',
  r: 'confirm',
  t: 'toggle-theme',
  1: 'tab-wb',
  2: 'tab-exp',
};

export function bindCommands(platform) {
  listen('menu', ({ payload } = {}) => run(payload)());
  const map = Object.fromEntries(Object.entries(SHORTCUTS).map(([key, name]) => [key, run(name)]));
  platform.bindShortcuts(map);
}
