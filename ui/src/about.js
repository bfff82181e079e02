'use strict';

import { appVersion } from './bridge.js';
import { byId, isShown, setShown } from './dom.js';
import { currentTheme } from './theme.js';

export function aboutOpen() {
  return isShown(byId('aboutOverlay'));
}

async function showVersion() {
  try {
    byId('aboutVersion').textContent = await appVersion();
  } catch {
    // The title keeps whatever it showed before.
  }
}

export async function showAbout(open) {
  const overlay = byId('aboutOverlay');
  if (!open) {
    setShown(overlay, false);
    return;
  }
  byId('aboutLicences').src = `licenses.html#${currentTheme()}`;
  await showVersion();
  setShown(overlay, true);
}

export function bindAbout() {
  byId('aboutBtn').addEventListener('click', () => showAbout(true));
  byId('aboutClose').addEventListener('click', () => showAbout(false));
  byId('aboutOverlay').addEventListener('click', (event) => {
    if (event.target === event.currentTarget) showAbout(false);
  });
}
