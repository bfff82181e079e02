'use strict';

import { invoke } from '../bridge.js';
import { byId, setShown } from '../dom.js';
import { targetLabel, targetLinear } from '../exposure/index.js';
import { counted } from '../format.js';
import { recordExposure } from '../log/index.js';
import { refitCanvases } from '../refit.js';
import { KS, KSW } from '../science.js';
import { decide, lockArea } from './area.js';
import { esc, guideShow, round, setStep } from './card.js';
import { renderExposureOptions } from './link.js';
import { evText, measureArea } from './measure.js';
import { guidedShoot } from './photos.js';
import { G, GuideStopped, flashStepSetting, guideDelay, guideLever } from './state.js';
import { exposureSummary, refreshCamNow } from './strip.js';
import { checkAbort } from './wait.js';

// Exposure by flash (the operator moves the strobe as told) and by ambient
// light (the page moves ISO or aperture on the operator's word).

export const MAX_EXPOSURE_CORRECTIONS = 3;
const THIRD = 1 / 3;
// A card with no number to read is stepped firmly the way it shows.
const CLIPPED_STEP = -1;
const CRUSHED_STEP = 2;

export function showBig(advice) {
  const big = byId('gBig');
  big.classList.toggle('up', advice.up);
  byId('gBigArrow').textContent = advice.arrow;
  byId('gBigAmount').textContent = advice.estimated ? 'a lot' : advice.amount;
  byId('gBigUnit').textContent = advice.estimated ? '' : advice.unit;
  byId('gBigThird').textContent = advice.up ? 'Turn the flash UP' : 'Turn the flash DOWN';
  setShown(big, true);
  refitCanvases();
}

export function hideBig() {
  setShown(byId('gBig'), false);
  refitCanvases();
}

function measureExposure(stats, note) {
  const exp = KS.analyzeExposure(stats.r, stats.g, stats.b, targetLinear());
  recordExposure(stats, exp, note);
  return { exp, ev: evText(exp), verdict: KSW.exposureVerdict(exp) };
}

const changeText = (step) =>
  step.setting === 'aperture' ? `Aperture ${step.fromLabel} → ${step.toLabel}` : `${step.fromLabel} → ${step.toLabel}`;

async function setExposure(step, what) {
  guideShow({
    title: 'Exposure',
    text: `Setting <b>${esc(what)}</b>…`,
    primary: { label: 'Adjusting…', disabled: true },
    secondary: null,
    stop: true,
  });
  const before = exposureSummary();
  renderExposureOptions(await invoke('camera_set_exposure', { setting: step.setting, value: step.to }));
  if (G.changed.exp === undefined) G.changed.exp = before;
  checkAbort();
  await refreshCamNow('exp');
  // The card check then predicts the new brightness.
  if (typeof G.lockRef?.stopsSinceLock === 'number') G.lockRef.stopsSinceLock += step.stops;
}

export async function fineTuneWithIso(residual, ev) {
  let opts = null;
  try {
    opts = await invoke('camera_exposure_options');
  } catch {
    // No options: nothing to fine-tune with.
  }
  renderExposureOptions(opts);
  const step = opts && KSW.exposureStep(residual, 'iso', { iso: opts.iso, isoCurrent: opts.isoCurrent, aperture: [] });
  if (!step || Math.abs(residual - step.stops) >= Math.abs(residual)) {
    round(`Exposure ${ev} — as close as this flash's settings allow.`, 'ok');
    return 'done';
  }
  const what = changeText(step);
  const stops = KSW.formatStops(step.stops);
  const answer = await decide(
    'Fine-tune with ISO',
    `The flash is as close as its settings allow: <b>${ev}</b>. Leave the flash where it is — Kestrane can make up the rest with <b>${esc(what)}</b> (${stops}).`,
    '▶ Apply & retest',
    'Use this exposure',
  );
  if (answer === 'repointed') return 'repointed';
  if (answer === 'secondary') {
    round(`Exposure accepted at ${ev}.`, 'ok');
    return 'done';
  }
  checkAbort();
  await setExposure(step, what);
  round(`Set ${what} (${stops}) to finish.`, 'act');
  await guidedShoot(guideDelay(), 'ISO fine-tune check');
  return 'tuned';
}

function flashPlanFor(exp, estimated, previous, step) {
  if (estimated) return { kind: 'adjust', advice: KSW.flashAdvice(exp.clipped ? CLIPPED_STEP : CRUSHED_STEP, true, step) };
  return KSW.flashPlan(exp.stops, previous, step);
}

async function askFlashChange(plan, ev, previous, checks) {
  if (plan.kind === 'go-back') {
    return decide(
      'Turn the flash back one notch',
      `This setting reads <b>${ev}</b>; the one before it read <b>${evText({ stops: previous })}</b>, which is closer. Your flash can't be set in between, so <b>turn it back one notch</b>, then press <b>Retest</b>.`,
      '⟳ Retest',
      'Use this exposure',
    );
  }
  round(`Exposure ${ev} — ${plan.advice.text.toLowerCase()}.`, 'act');
  showBig(plan.advice);
  try {
    return await decide(
      'Adjust the flash',
      `${esc(plan.advice.text)}, then press <b>Retest</b> — the countdown gives you time to step back.`,
      '⟳ Retest',
      checks >= 3 ? 'Close enough — continue' : 'Use this exposure',
    );
  } finally {
    hideBig();
  }
}

// With flash the exposure belongs to the strobe: the camera is touched only
// for the last fraction its notches cannot reach, and only on the operator's word.
export async function runExposureFlash() {
  setStep('exposure');
  const known = KSW.flashStepStops(flashStepSetting());
  let checks = 0;
  let fresh = true;
  let learned = null;
  let previous = null;
  let isoTuned = false;
  for (;;) {
    checkAbort();
    const stats = await measureArea(fresh);
    fresh = false;
    checks += 1;
    const { exp, ev, verdict } = measureExposure(stats, `guided flash, check ${checks}`);
    if (verdict === 'ok') {
      round(`Exposure ${ev} against ${targetLabel()} — on target.`, 'ok');
      return { ev };
    }
    const estimated = verdict === 'unreliable';
    const step = known ?? learned;
    if (isoTuned && !estimated && Math.abs(exp.stops) <= KSW.flashReach(step ?? THIRD)) {
      round(`Exposure ${ev} after the ISO fine-tune — as close as this flash allows.`, 'ok');
      return { ev };
    }
    const plan = flashPlanFor(exp, estimated, previous, step);
    if (plan.learned && learned === null) {
      learned = plan.learned;
      round(`The target is between your last two flash settings (they are about ${KSW.formatStops(learned).slice(1)} apart).`, 'act');
    }
    if (plan.kind === 'fine-tune' || plan.kind === 'done') {
      const tuned = plan.kind === 'done' ? 'done' : await fineTuneWithIso(exp.stops, ev);
      if (tuned === 'done') return { ev };
      fresh = tuned === 'repointed';
      if (tuned === 'tuned') {
        isoTuned = true;
        previous = null;
      }
      continue;
    }
    const answer = await askFlashChange(plan, ev, previous, checks);
    if (answer === 'repointed') {
      fresh = true;
      continue;
    }
    if (answer === 'secondary') {
      round(`Exposure accepted at ${ev}.`, 'warn');
      return { ev, unsettled: true };
    }
    previous = estimated ? null : exp.stops;
    // The operator moved the flash by an amount nobody knows: the card is
    // recognised by its texture alone next time.
    if (G.lockRef) G.lockRef.stopsSinceLock = null;
    await guidedShoot(guideDelay(), 'flash retest');
  }
}

async function askAfterLimit(ev, corrections) {
  round(`Still ${ev} after ${counted(corrections, 'adjustment')}.`, 'warn');
  return decide(
    'Exposure is not settling',
    `Still <b>${ev}</b> after ${counted(corrections, 'adjustment')}. The light may be changing between shots, or the flash power needs adjusting.`,
    'Continue to white balance',
    'Stop here',
  );
}

function announceAmbient(exp, ev, verdict) {
  if (verdict !== 'unreliable') {
    round(`Exposure ${ev} against ${targetLabel()}.`, 'act');
    return exp.stops;
  }
  const stops = exp.clipped ? CLIPPED_STEP : CRUSHED_STEP;
  const what = exp.clipped ? 'clipped' : 'too dark';
  round(`The card is ${what} to measure — stepping ${KSW.formatStops(stops)} to find it.`, 'warn');
  return stops;
}

export async function runExposure() {
  setStep('exposure');
  let corrections = 0;
  let checks = 0;
  let fresh = true;
  for (;;) {
    checkAbort();
    const stats = await measureArea(fresh);
    fresh = false;
    checks += 1;
    const { exp, ev, verdict } = measureExposure(stats, `guided, check ${checks}`);
    if (verdict === 'ok') {
      round(`Exposure ${ev} against ${targetLabel()} — on target.`, 'ok');
      return { ev };
    }
    const stops = announceAmbient(exp, ev, verdict);
    if (corrections >= MAX_EXPOSURE_CORRECTIONS) {
      const answer = await askAfterLimit(ev, corrections);
      if (answer === 'repointed') {
        fresh = true;
        continue;
      }
      if (answer === 'secondary') throw new GuideStopped();
      return { ev, unsettled: true };
    }
    const opts = await invoke('camera_exposure_options');
    renderExposureOptions(opts);
    checkAbort();
    const step = KSW.exposureStep(stops, guideLever(), opts);
    if (!step) {
      const answer = await decide(
        'Adjust the flash',
        `The card needs about <b>${KSW.formatStops(stops)}</b>, and ISO and aperture cannot go any further. Change the flash power, then retest.`,
        '⟳ Retest',
        'Stop here',
      );
      if (answer === 'secondary') throw new GuideStopped();
      if (answer === 'primary') {
        await guidedShoot(guideDelay(), 'after a flash adjustment');
        // A flash change cannot be predicted, so the area is referenced afresh.
        if (G.lock) lockArea(G.lock);
      }
      fresh = true;
      continue;
    }
    const what = changeText(step);
    const stepText = KSW.formatStops(step.stops);
    const answer = await decide(
      'Change exposure',
      `Exposure <b>${ev}</b>. Proposed: <b>${esc(what)}</b> (${stepText}).`,
      '▶ Apply & retest',
      'Stop here',
    );
    if (answer === 'repointed') {
      fresh = true;
      continue;
    }
    if (answer === 'secondary') throw new GuideStopped();
    checkAbort();
    await setExposure(step, what);
    corrections += 1;
    round(`Set ${what} (${stepText}).`, 'act');
    await guidedShoot(guideDelay(), 'exposure check');
  }
}
