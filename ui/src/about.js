'use strict';

import { appVersion } from './bridge.js';
import { byId, isShown, setShown } from './dom.js';
import { currentTheme, onThemeChange } from './theme.js';

const TABBABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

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

function showNotices() {
  byId('aboutLicences').src = `licenses.html#${currentTheme()}`;
}

export async function showAbout(open) {
  const overlay = byId('aboutOverlay');
  if (!open) {
    const wasOpen = aboutOpen();
    setShown(overlay, false);
    if (wasOpen) byId('aboutBtn').focus();
    return;
  }
  showNotices();
  await showVersion();
  setShown(overlay, true);
  overlay.focus();
}

function tabbables(root) {
  return [...root.querySelectorAll(TABBABLE)].filter((el) => el.getClientRects().length > 0);
}

// The dialog's own controls, then the notices' links: Tab never leaves this ring.
function tabRing() {
  const frame = byId('aboutLicences');
  const own = tabbables(byId('aboutOverlay')).filter((el) => el !== frame);
  const notices = frame.contentDocument?.body ? tabbables(frame.contentDocument) : [];
  return [...own, ...notices];
}

function focusedElement() {
  const active = document.activeElement;
  if (active === byId('aboutLicences')) return active.contentDocument?.activeElement ?? active;
  return active;
}

function onTab(event) {
  if (event.key !== 'Tab' || !aboutOpen() || event.ctrlKey || event.metaKey || event.altKey) return;
  event.preventDefault();
  const ring = tabRing();
  if (ring.length === 0) return;
  const at = ring.indexOf(focusedElement());
  const step = event.shiftKey ? -1 : 1;
  const from = at === -1 && event.shiftKey ? 0 : at;
  ring[(from + step + ring.length) % ring.length].focus();
}

// Keys pressed inside the notices belong to their own document; hand them to
// this page's listeners so that Esc, Tab and the shortcuts work there too.
function forwardKeys(noticesDoc) {
  const forward = (event) => {
    const copy = new KeyboardEvent(event.type, {
      key: event.key,
      code: event.code,
      repeat: event.repeat,
      ctrlKey: event.ctrlKey,
      shiftKey: event.shiftKey,
      altKey: event.altKey,
      metaKey: event.metaKey,
      cancelable: true,
    });
    document.dispatchEvent(copy);
    if (copy.defaultPrevented) event.preventDefault();
  };
  noticesDoc.addEventListener('keydown', forward);
  noticesDoc.addEventListener('keyup', forward);
}

export function bindAbout() {
  const frame = byId('aboutLicences');
  byId('aboutBtn').addEventListener('click', () => showAbout(true));
  byId('aboutClose').addEventListener('click', () => showAbout(false));
  byId('aboutOverlay').addEventListener('click', (event) => {
    if (event.target === event.currentTarget) showAbout(false);
  });
  frame.addEventListener('load', () => {
    if (frame.contentDocument) forwardKeys(frame.contentDocument);
  });
  document.addEventListener('keydown', onTab);
  onThemeChange(() => {
    if (aboutOpen()) showNotices();
  });
}
