'use strict';

import { byId, setShown } from '../dom.js';
import { fixed, percent } from '../format.js';
import { KS, KSW } from '../science.js';
import { currentRec, setCurrentRec, wbBase } from '../shoot/index.js';
import { cameraProfile, learnKelvinGain, wbAxis, wbProfile, wbSetting, wbSettingShort } from './profile.js';
import { renderRecommendation, renderWB } from './render.js';

// Judging a retest of the setting just applied, pass by pass.

const CLOSING_MARGIN = 0.005;
const CHECK_LIGHT =
  'the card is lit by the same source as the subject, and that you are sampling a neutral patch rather than a coloured one.';
const mired = (kelvin) => 1e6 / kelvin;

// The confirm loop's history: the cast, the advice after the pass and the
// setting the frame was shot on.
export const wbPasses = [];

export function clearWbPasses() {
  wbPasses.length = 0;
}

function showVerdict(style, text) {
  const box = byId('wbConfirmResult');
  box.className = `confirm ${style}`;
  box.textContent = text;
}

function latestReading(wb) {
  if (!wbBase) return null;
  return { kelvin: wbBase.kelvin, gm: wbBase.gm, residualMired: mired(wb.kelvin) - mired(wb.targetKelvin) };
}

function settled(rec, score) {
  if (!wbBase) return score.score === 'Good' && rec.gm === 0;
  const profile = wbProfile();
  return KSW.isSettled(rec, wbBase, KSW.wbMiredTolerance(profile, wbBase.kelvin, KS), KSW.wbTintTolerance(profile));
}

function confirmedText(rec, score, secant) {
  const shift = wbAxis() === 'shift';
  const closer = secant?.settled ? ` (no ${shift ? 'A/B' : 'Kelvin'} step lies closer)` : '';
  const off = wbBase ? fixed(Math.abs(mired(rec.kelvin) - mired(wbBase.kelvin)), 1) : '0';
  return (
    `✓ Confirmed — ${wbSetting(wbBase ?? rec)} is as close as this body can usefully be set${closer}. ` +
    `Residual cast ${percent(score.rel)}%, ${shift ? 'warm/cool' : 'colour temperature'} within ${off} mired.`
  );
}

// The B/A axis is the one cause the loop cannot detect for itself.
function trendSentence(secant) {
  if (wbPasses.length < 2) return '';
  const previous = wbPasses[wbPasses.length - 2];
  const from = percent(previous.rel);
  const to = percent(wbPasses[wbPasses.length - 1].rel);
  if (secant?.bracketed) {
    return ` ${wbSettingShort(previous.reading)} and ${wbSettingShort(wbBase)} read either side of neutral — this goes between them.`;
  }
  if (previous.rel - wbPasses[wbPasses.length - 1].rel > CLOSING_MARGIN) return ` Cast is closing: ${from}% → ${to}%.`;
  if (wbAxis() === 'shift') return ` Cast is not closing (${from}% → ${to}%). Check ${CHECK_LIGHT}`;
  return ` Cast is not closing (${from}% → ${to}%). Check the ${cameraProfile().shiftName} B/A axis is at 0, that ${CHECK_LIGHT}`;
}

export function evaluateConfirm(sample) {
  const { wb, score, usable } = renderWB(sample);
  setShown(byId('wbConfirmResult'), true);
  if (!usable.usable) {
    showVerdict('pending', `Can’t judge this frame — ${usable.why} ${usable.fix}`);
    return { confirmed: false, judged: false, wb, score };
  }
  const latest = latestReading(wb);
  const previous = wbPasses.length ? wbPasses[wbPasses.length - 1].reading : null;
  if (KSW.wbNotResponding(previous, latest)) {
    showVerdict(
      'bad',
      `The photo did not change between ${wbSettingShort(previous)} and ${wbSettingShort(wbBase)} — the camera is not ` +
        'applying the white balance it reports, so Kestrane has stopped rather than push it further. Check the camera ' +
        'is in M, Av, Tv or P (not a scene mode), then shoot & sample again.',
    );
    clearWbPasses();
    return { confirmed: false, judged: true, wb, score };
  }
  learnKelvinGain(previous, latest);
  const secant = KSW.wbSecant(previous, latest, wbProfile(), KS);
  if (secant && secant.kelvin !== currentRec.kelvin) {
    setCurrentRec({ ...currentRec, kelvin: secant.kelvin });
    renderRecommendation();
  }
  const rec = currentRec;
  wbPasses.push({ rel: score.rel, kelvin: rec.kelvin, gm: rec.gm, reading: latest });
  if (settled(rec, score)) {
    showVerdict('good', confirmedText(rec, score, secant));
    byId('wbText').textContent = '✓ White balance confirmed.';
    clearWbPasses();
    return { confirmed: true, judged: true, wb, score };
  }
  showVerdict('pending', `Not there yet — apply ${wbSetting(rec)}, shoot again and re-check.${trendSentence(secant)}`);
  return { confirmed: false, judged: true, wb, score };
}
