'use strict';

import { errorText, invoke, listen } from './bridge.js';

// Only the newest eyedropper request is answered; an older one is left unsettled.
let pickResolver = null;

function settlePick({ payload } = {}) {
  const resolve = pickResolver;
  pickResolver = null;
  resolve?.(payload ?? null);
}

export function listenForPicks() {
  listen('pick-result', settlePick);
}

export function pickFromScreen(sampleSize) {
  return new Promise((resolve) => {
    pickResolver = resolve;
    invoke('start_pick', { sampleSize }).catch((err) => {
      // A newer request may have replaced ours meanwhile; its resolver stays.
      if (pickResolver === resolve) pickResolver = null;
      resolve({ error: errorText(err) });
    });
  });
}
