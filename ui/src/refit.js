'use strict';

import { drawLiveBox, live } from './camera/index.js';
import { expSampler } from './exposure/index.js';
import { gSampler } from './guide/index.js';
import { wbSampler } from './wb/index.js';

let refitPending = false;

function refitAll() {
  refitPending = false;
  for (const sampler of [wbSampler, expSampler, gSampler]) {
    try {
      sampler?.refit();
    } catch (err) {
      console.error('re-fitting a photo frame failed', err);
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
    if (live.on) drawLiveBox();
  });
}
