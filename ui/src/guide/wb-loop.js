'use strict';

import { counted, percent, roundHalfUp } from '../format.js';
import { recordWB } from '../log/index.js';
import { KS, KSW } from '../science.js';
import { castDescription, sampleUsable, shiftRangeNote } from '../wb/judge.js';
import { abOf, cameraProfile, learnKelvinGain, wbAxis, wbProfile, wbSetting, wbSettingShort } from '../wb/profile.js';
import { anchorKelvin } from '../wb/target.js';
import { markWbTrailSettled, pushWbTrail, renderWbTrail, resetWbTrail } from '../wb/trail.js';
import { decide } from './area.js';
import { esc, guideShow, round, setStep } from './card.js';
import { applyWbSetting, beep, composeOntoBase, setBase, wbBase } from './link.js';
import { measureArea } from './measure.js';
import { guidedShoot } from './photos.js';
import { G, GuideStopped, guideDelay } from './state.js';
import { fmtWbState, refreshCamNow } from './strip.js';
import { checkAbort } from './wait.js';

// Measure, compose onto the setting the photo was shot on, refine with the
// two-reading secant on both axes, apply, read back and retest; finish on the
// best setting actually measured.

export const MAX_WB_RETESTS = 3;

function reading(stats) {
  const { r, g, b } = stats;
  const base = wbBase;
  const wb = KS.analyzeWhiteBalance(r, g, b, anchorKelvin(), cameraProfile());
  const rec = composeOntoBase(wb);
  const latest = {
    kelvin: base.kelvin,
    residualMired: 1e6 / wb.kelvin - 1e6 / wb.targetKelvin,
    gm: base.gm,
    residualGm: rec.gm - base.gm,
  };
  return { base, wb, rec, latest, usable: sampleUsable(r, g, b), score: KS.neutralityScore(r, g, b) };
}

// Goes back to an earlier setting that measured clearly better; no extra photo,
// since every candidate was measured already.
export async function settleOnBest(best, finalRel) {
  const base = wbBase;
  if (!KSW.wbShouldRevert(best, { rel: finalRel, kelvin: base.kelvin, gm: base.gm })) return null;
  round(`${percent(finalRel)}% here, but ${percent(best.rel)}% measured on ${wbSettingShort(best)} — going back to it.`, 'act');
  checkAbort();
  await applyWbSetting(best);
  setBase(best.kelvin, roundHalfUp(best.gm));
  checkAbort();
  const state = await refreshCamNow('wb');
  round(`✓ Camera white balance set to ${fmtWbState(state)}.`, 'ok');
  pushWbTrail(best.rel, true);
  renderWbTrail();
  return best;
}

function reportsSetting(state, rec) {
  if (!state || state.shiftGm !== roundHalfUp(rec.gm)) return false;
  if (wbAxis() === 'shift') return state.shiftAb === roundHalfUp(abOf(rec));
  return state.kelvin === rec.kelvin;
}

async function applyAndConfirm(rec, what) {
  guideShow({
    title: 'White balance',
    text: `Setting <b>${esc(what)}</b> on the camera…`,
    primary: { label: 'Applying…', disabled: true },
    secondary: null,
    stop: true,
  });
  await applyWbSetting(rec);
  setBase(rec.kelvin, roundHalfUp(rec.gm));
  if (G.changed.wb === undefined) G.changed.wb = G.wbAtStart;
  checkAbort();
  const state = await refreshCamNow('wb');
  if (reportsSetting(state, rec)) round(`✓ Camera white balance set to ${fmtWbState(state)} — the camera confirms it.`, 'ok');
  else round(`The camera reports ${fmtWbState(state)}, not ${what}.`, 'warn');
}

function announceSecants(secant, tint, previous, latest, base) {
  if (secant) {
    round(
      secant.bracketed
        ? `${wbSettingShort(previous)} and ${wbSettingShort(base)} read either side of neutral — going between them.`
        : 'The camera moved less than predicted — taking a bigger step to match.',
    );
  }
  if (tint && tint.gm !== latest.gm + latest.residualGm) {
    round(
      tint.bracketed
        ? `Tint ${KSW.gmLabel(roundHalfUp(previous.gm))} and ${KSW.gmLabel(roundHalfUp(base.gm))} read either side of neutral — going between them.`
        : 'Each tint step moves this camera more (or less) than estimated — sizing the step to match.',
    );
  }
}

function convergedLine(secant, tint, on, cast) {
  const axes = [];
  if (secant?.settled) axes.push(wbAxis() === 'shift' ? 'A/B' : 'Kelvin');
  if (tint?.settled) axes.push('tint');
  return axes.length ? `On ${on}: ${cast} — as close as the camera's ${axes.join(' and ')} steps allow.` : `On ${on}: ${cast} — confirmed.`;
}

export async function runWhiteBalance() {
  setStep('wb');
  resetWbTrail();
  renderWbTrail();
  guideShow({
    title: 'White balance',
    text: 'Measuring the card…',
    primary: { label: 'Measuring…', disabled: true },
    secondary: null,
    stop: true,
  });
  let prevRel = null;
  let previous = null;
  let best = null;
  let retests = 0;
  let checks = 0;
  let fresh = true;
  let firstFrame = true;
  for (;;) {
    checkAbort();
    const stats = await measureArea(fresh);
    fresh = false;
    if (firstFrame) round('Measuring white balance on the last exposure frame.');
    firstFrame = false;
    checks += 1;
    const { base, wb, rec, latest, usable, score } = reading(stats);
    if (usable.usable && KSW.wbNotResponding(previous, latest)) {
      recordWB(stats, wb, score, { rec, base, note: `guided, check ${checks}; photo did not respond` });
      round(
        `The photo did not change between ${wbSettingShort(previous)} and ${wbSettingShort(base)} — the camera is not applying the white balance it reports. Stopped rather than push it further. Check the camera is in M (not a scene mode) and its white balance is not locked.`,
        'fail',
      );
      return { unsettled: true, retests };
    }
    let secant = null;
    let tint = null;
    if (usable.usable) {
      learnKelvinGain(previous, latest);
      secant = KSW.wbSecant(previous, latest, wbProfile(), KS);
      if (secant) rec.kelvin = secant.kelvin;
      tint = KSW.wbTintSecant(previous, latest, wbProfile(), KS);
      if (tint) {
        rec.gm = tint.gm;
        rec.label = KSW.gmLabel(tint.gm);
      }
      recordWB(stats, wb, score, { rec, base, note: `guided, check ${checks}` });
    }
    const action = KSW.wbNextAction({
      usable: usable.usable,
      rec,
      base,
      rel: score.rel,
      prevRel,
      retestsDone: retests,
      maxRetests: MAX_WB_RETESTS,
      gmStep: KSW.wbTintTolerance(wbProfile()),
      miredTol: KSW.wbMiredTolerance(wbProfile(), base.kelvin, KS),
      bracketed: Boolean(secant?.bracketed),
      tintBracketed: Boolean(tint?.bracketed),
    });
    const on = wbSettingShort(base);
    const cast = `${castDescription(score).toLowerCase()} cast (${percent(score.rel)}%)`;
    if (usable.usable) {
      pushWbTrail(score.rel, false);
      renderWbTrail();
      if (!best || score.rel < best.rel) best = { rel: score.rel, kelvin: base.kelvin, gm: base.gm };
    }

    if (action === 'converged') {
      const moved = await settleOnBest(best, score.rel);
      if (moved) {
        round(
          `Settled on ${wbSettingShort(moved)} — ${percent(moved.rel)}%, the lowest cast measured. The ideal falls between two of this body’s steps, so this is the closer one.`,
          'ok',
        );
      } else {
        markWbTrailSettled();
        renderWbTrail();
        round(convergedLine(secant, tint, on, cast), 'ok');
      }
      return { retests };
    }
    if (action === 'cannot-judge') {
      round(`Can't read this frame: ${usable.why}`, 'warn');
      const answer = await decide("Can't read the card", `${esc(usable.why)} ${esc(usable.fix)}`, '⟳ Retest', 'Stop here');
      if (answer === 'secondary') throw new GuideStopped();
      if (answer === 'primary') await guidedShoot(guideDelay(), 'retake');
      else {
        fresh = true;
        previous = null;
      }
      continue;
    }
    // A run that went back to an earlier setting did not settle on the last
    // reading, so it is never reported as confirmed.
    if (action === 'diverging') {
      round(
        `The cast grew from ${percent(prevRel)}% to ${percent(score.rel)}% after the last correction — stopped rather than push further.`,
        'fail',
      );
      const moved = await settleOnBest(best, score.rel);
      return moved ? { unsettled: true, retests } : { diverging: true, retests };
    }
    if (action === 'give-up') {
      round(`Not settled after ${counted(retests, 'correction')}.`, 'warn');
      await settleOnBest(best, score.rel);
      return { unsettled: true, retests };
    }
    const rangeNote = shiftRangeNote(rec);
    if (rangeNote) {
      round(rangeNote, 'fail');
      await settleOnBest(best, score.rel);
      return { unsettled: true, retests };
    }
    const what = wbSetting(rec);
    round(`On ${on}: ${cast} → ${what}.`, 'act');
    announceSecants(secant, tint, previous, latest, base);
    if (rec.saturated) round('That tint is at the limit of the camera’s grid.', 'warn');
    const answer = await decide(
      'Change white balance',
      `The card shows a ${cast} on ${esc(on)}. Recommended: <b>${esc(what)}</b>.`,
      '▶ Apply & retest',
      'Stop here',
    );
    if (answer === 'repointed') {
      fresh = true;
      previous = null;
      continue;
    }
    if (answer === 'secondary') throw new GuideStopped();
    checkAbort();
    await applyAndConfirm(rec, what);
    beep(1175, 110);
    prevRel = score.rel;
    previous = latest;
    retests += 1;
    await guidedShoot(guideDelay(), 'white-balance check');
  }
}
