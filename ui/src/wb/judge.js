'use strict';

import { roundHalfUp } from '../format.js';
import { KS } from '../science.js';
import { wbAxis } from './profile.js';

// Whether a sample can support a verdict at all, kept apart from neutrality:
// at the measurement step a cast is the signal, not a fault.

const BRIGHT_MEAN = 215;
const DARK_MEAN = 40;
const level = roundHalfUp;

export function sampleUsable(r, g, b) {
  const max = Math.max(r, g, b);
  const mean = (r + g + b) / 3;
  if (max >= KS.CLIP_LEVEL) {
    return {
      usable: false,
      why: `A channel is clipped at ${level(max)} — the reading cannot be trusted.`,
      fix: 'Reduce exposure and shoot again.',
    };
  }
  if (max <= KS.CRUSH_LEVEL) {
    return {
      usable: false,
      why: `The patch is crushed at ${level(max)} — there is no signal to measure.`,
      fix: 'Increase exposure and shoot again.',
    };
  }
  if (mean > BRIGHT_MEAN) {
    return { usable: true, note: `Patch is bright (${level(mean)}/255) — a mid grey gives a steadier reading than a white patch.` };
  }
  if (mean < DARK_MEAN) return { usable: true, note: `Patch is dark (${level(mean)}/255) — a mid grey gives a steadier reading.` };
  return { usable: true, note: '' };
}

const CAST_STEPS = [
  [0.06, 'Neutral'],
  [0.15, 'Slight'],
  [0.3, 'Moderate'],
];

export function castDescription(score) {
  return CAST_STEPS.find(([limit]) => score.rel < limit)?.[1] ?? 'Strong';
}

export function shiftRangeNote(rec) {
  if (wbAxis() !== 'shift' || !rec?.kelvinSaturated) return '';
  return (
    'The cast is bigger than WB Shift can correct (A/B 9 at most). Set Custom WB on the camera off a white card ' +
    'under this light, or pick the Flash preset, then measure again.'
  );
}
