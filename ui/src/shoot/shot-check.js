'use strict';

import { bodyName, cam } from '../camera/index.js';
import { KSW } from '../science.js';
import { abOf, camState, wbAxis, wbSetting } from '../wb/profile.js';
import { wbBase } from './base.js';

const SHOT_MODE_NAMES = {
  0: 'Auto', 1: 'Daylight', 2: 'Cloudy', 3: 'Tungsten', 4: 'Fluorescent', 5: 'Flash', 6: 'Custom', 8: 'Shade',
  9: 'Kelvin', 23: 'Auto',
};

export function shotModeName(mode) {
  return SHOT_MODE_NAMES[mode];
}

function noKelvinText(mode) {
  const name = shotModeName(mode);
  const words = name ? `its own ${name} WB` : 'its own WB';
  return `The ${bodyName()} has no Kelvin white balance — this photo was shot on ${words}, not ${wbBase.kelvin}K. From now on Kestrane keeps that WB and corrects this camera with WB Shift instead: A/B for warm/cool, G/M for tint.`;
}

const AUTO_TEXT =
  'This photo was shot on Auto WB, which changes from frame to frame, so a correction cannot hold still on it. Set the camera to Custom WB (or the Flash preset) on its own menu, then shoot again.';

function notAppliedText(shot) {
  const kelvin = wbAxis() === 'shift' ? '' : `${shot.kelvin}K, `;
  return `This photo was shot on ${kelvin}WB Shift ${KSW.abLabel(shot.shiftAb)}, ${KSW.gmLabel(shot.shiftGm)} — not the ${wbSetting(wbBase)} Kestrane set, so it cannot be measured against it. Check nothing on the camera changed the white balance, then shoot again.`;
}

// The photo is the one witness that cannot be wrong about what it was shot on.
export function shotWbProblem() {
  if (!wbBase || camState.key !== 'canon') return null;
  const expected = { axis: wbAxis(), kelvin: wbBase.kelvin, ab: abOf(wbBase), gm: wbBase.gm };
  const m = KSW.wbShotMismatch(expected, cam.lastShot);
  if (!m) return null;
  if (m.problem === 'no-kelvin') return { problem: m.problem, text: noKelvinText(m.mode) };
  if (m.problem === 'auto') return { problem: m.problem, text: AUTO_TEXT };
  return { problem: m.problem, text: notAppliedText(m.shot) };
}
