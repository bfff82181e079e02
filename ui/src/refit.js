'use strict';

import { call } from './hooks.js';

const SAMPLER_REFITS = ['refitWbSampler', 'refitExpSampler', 'refitGuideSampler'];
let refitPending = false;

function refitAll() {
  refitPending = false;
  for (const name of SAMPLER_REFITS) {
    try {
      call(name);
    } catch (err) {
      console.error(`${name} failed`, err);
    }
  }
}

// Two frames: the first lets the change land, the second lets layout settle;
// measured after one, a half-updated result card leaves the frame a few pixels short.
export function refitCanvases() {
  if (refitPending) return;
  refitPending = true;
  requestAnimationFrame(() => requestAnimationFrame(refitAll));
}

export function bindResize() {
  window.addEventListener('resize', () => {
    refitCanvases();
    if (call('liveOn')) call('drawLiveBox');
  });
}
