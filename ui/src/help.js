'use strict';

import { byId } from './dom.js';
import { refitCanvases } from './refit.js';
import { readSetting, writeSetting } from './storage.js';

const HELP_KEY = 'ks-help';

export function helpOn() {
  return document.body.classList.contains('help-on');
}

// The sections push the working area down, so the frames need a re-fit.
export function applyHelp(on) {
  const toggle = byId('helpToggle');
  document.body.classList.toggle('help-on', on);
  toggle.setAttribute('aria-pressed', String(on));
  toggle.textContent = on ? '? Hide guide' : '? Help';
  writeSetting(HELP_KEY, on ? '1' : '0');
  refitCanvases();
}

export function restoreHelp() {
  applyHelp(readSetting(HELP_KEY) !== '0');
}

export function bindHelp() {
  byId('helpToggle').addEventListener('click', () => applyHelp(!helpOn()));
}
