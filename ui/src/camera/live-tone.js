'use strict';

import { byId } from '../dom.js';
import { KSW } from '../science.js';

const LIVE_SAMPLE_W = 64;
const LIVE_SAMPLE_H = 48;
const LIVE_TABLE = 64;

// Display only: a flash-lit booth previews nearly black, so dark frames are
// levelled by the engine's filter. Photos and measurements never pass through it.
const liveMeter = { canvas: null, curve: null, frame: 0 };

function meterContext() {
  if (!liveMeter.canvas) {
    liveMeter.canvas = document.createElement('canvas');
    liveMeter.canvas.width = LIVE_SAMPLE_W;
    liveMeter.canvas.height = LIVE_SAMPLE_H;
  }
  return liveMeter.canvas.getContext('2d', { willReadFrequently: true });
}

function frameLumas(img) {
  const ctx = meterContext();
  ctx.drawImage(img, 0, 0, LIVE_SAMPLE_W, LIVE_SAMPLE_H);
  const { data } = ctx.getImageData(0, 0, LIVE_SAMPLE_W, LIVE_SAMPLE_H);
  const lumas = new Float32Array(LIVE_SAMPLE_W * LIVE_SAMPLE_H);
  for (let i = 0; i < lumas.length; i += 1) {
    const p = i * 4;
    lumas[i] = 0.2126 * data[p] + 0.7152 * data[p + 1] + 0.0722 * data[p + 2];
  }
  return lumas;
}

function applyCurve(img, curve) {
  if (KSW.liveToneIsIdentity(curve)) {
    img.style.removeProperty('filter');
    return;
  }
  const table = KSW.liveToneTable(curve, LIVE_TABLE)
    .map((v) => v.toFixed(4))
    .join(' ');
  for (const id of ['liveToneR', 'liveToneG', 'liveToneB']) byId(id).setAttribute('tableValues', table);
  img.style.filter = 'url(#liveTone)';
}

export function equaliseLiveFrame() {
  const img = byId('gLiveImg');
  if (!img.naturalWidth) return;
  const count = liveMeter.frame;
  liveMeter.frame += 1;
  if (count % 2 !== 0) return;
  try {
    const curve = KSW.liveToneCurve(Array.from(frameLumas(img)), liveMeter.curve);
    applyCurve(img, curve);
    liveMeter.curve = curve;
  } catch {
    // A frame that cannot be metered keeps the tone it had.
  }
}
