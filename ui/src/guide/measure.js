'use strict';

import { fixed } from '../format.js';
import { round } from './card.js';
import { sampleCard } from './area.js';
import { retakeWithCountdown } from './photos.js';
import { G } from './state.js';
import { guideViewer } from './viewer.js';

// The card area on the photo now on screen. `fresh`: the area was just set on
// this photo, so it needs no check that the card is still under it.
export async function measureArea(fresh) {
  let stats = fresh && G.lock ? guideViewer().sampleRegion(G.lock) : null;
  if (!stats) stats = await sampleCard();
  // An empty sample is a frame that cannot be read: it is taken again.
  while (!stats) {
    round('Can’t read this frame: the sample area holds no pixels. Taking the photo again.', 'warn');
    await retakeWithCountdown('retake');
    stats = await sampleCard();
  }
  return stats;
}

// The stops with one decimal, "+" from zero up and the minus sign below.
export function evText(exp) {
  if (!exp || typeof exp.stops !== 'number') return '—';
  const text = fixed(exp.stops, 1);
  return text.startsWith('-') ? `−${text.slice(1)} EV` : `+${text} EV`;
}
