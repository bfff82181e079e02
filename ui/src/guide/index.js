'use strict';

// The guided run. Until it lands the run stays ready and its tab takes no photo.

export const G = { phase: 'ready' };
export const gSampler = null;

export function setupGuide() {}
export function syncGuideOptions() {}
export function renderGuideReady() {}
export function stopGuide() {}
export function guideMode() {
  return 'flash';
}
export function holdArea() {
  return false;
}
