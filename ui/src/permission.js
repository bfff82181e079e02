'use strict';

import { invoke } from './bridge.js';
import { byId, setShown } from './dom.js';

export function showPermission(reply) {
  const banner = byId('permBanner');
  if (!reply || reply.granted) {
    setShown(banner, false);
    return;
  }
  byId('permText').textContent = reply.message ?? '';
  setShown(byId('permOpen'), Boolean(reply.canOpenSettings));
  setShown(banner, true);
}

// The probe must never lock the operator out of the eyedropper, so a failed
// call counts as consent.
export async function checkPermission(prompt) {
  let reply;
  try {
    reply = await invoke('screen_permission', { prompt });
  } catch {
    return true;
  }
  showPermission(reply);
  return !reply || Boolean(reply.granted);
}

export function bindPermission() {
  byId('permOpen').addEventListener('click', () => {
    invoke('open_screen_settings').catch(() => {});
  });
}
