'use strict';

import { errorText, invoke } from '../bridge.js';
import { targetNoun } from '../exposure/index.js';
import { counted } from '../format.js';
import { wbSetting } from '../wb/profile.js';
import { renderWbTrail, resetWbTrail } from '../wb/trail.js';
import { askForCard, lockArea, renderClearArea, renderRetake, showArea } from './area.js';
import { clearRounds, guideShow, hideSummary, round, setStep, showSummary } from './card.js';
import { hideBig, runExposure, runExposureFlash } from './exposure-loop.js';
import {
  beep, establishStartingPoint, renderExposureOptions, setBase, setBaselineNote, wbBase,
} from './link.js';
import { renderMode } from './options.js';
import { guidedShoot } from './photos.js';
import { guideReady, primaryAction, renderGuideReady } from './ready.js';
import { G, GuideStopped, guideDelay, guideMode, holdArea } from './state.js';
import { exposureSummary, fmtWbState, refreshCamNow } from './strip.js';
import { checkAbort, clearWaiter, rejectWaiter } from './wait.js';
import { runWhiteBalance } from './wb-loop.js';

// The run from "camera on the tripod" to "ready to shoot", and its ending.

const CHIME_GAP_MS = 160;

function beginRun() {
  G.phase = 'running';
  G.abort = false;
  G.shots = 0;
  G.t0 = Date.now();
  // The area survives from the last run; its reference does not.
  G.lockRef = null;
  if (G.lock) showArea(!holdArea());
  renderClearArea();
  clearRounds();
  hideSummary();
  resetWbTrail();
  renderWbTrail();
  primaryAction.run = null;
  renderMode();
  document.body.classList.add('guide-running');
}

// Every frame of the run, exposure frames included, is shot on a known white balance.
async function settleStartingPoint() {
  G.changed = {};
  G.wbAtStart = fmtWbState(await refreshCamNow());
  checkAbort();
  const start = await establishStartingPoint();
  setBase(start.kelvin, start.gm);
  setBaselineNote(start.note);
  round(`White balance ${start.note}.`);
  checkAbort();
  const after = await refreshCamNow();
  if (fmtWbState(after) !== G.wbAtStart) {
    G.changed.wb = G.wbAtStart;
    checkAbort();
    await refreshCamNow('wb');
  }
}

async function firstLook() {
  await guidedShoot(guideDelay(), 'first look');
  if (!holdArea()) return;
  if (G.lock) {
    lockArea(G.lock);
    round('Measuring the same area as last time — click or drag on the photo to change it.', 'ok');
  } else {
    await askForCard(`Point at the ${targetNoun()}`, 'Photo taken.');
    round('Sample area set — every shot from here is measured in the highlighted box.', 'ok');
  }
}

function endedScreen() {
  guideShow({
    title: 'Guided setup',
    text: 'Press Start again when you are ready.',
    primary: { label: '▶ Start again' },
    secondary: null,
    stop: false,
  });
  primaryAction.run = runGuide;
  G.phase = 'finished';
}

function reportFailure(err, stage) {
  setStep(stage, true);
  if (err instanceof GuideStopped) {
    round('Stopped. The camera keeps whatever was last applied.', 'warn');
    const base = wbBase;
    showSummary('warn', 'Stopped', [
      ['Exposure', exposureSummary()],
      ['White balance', base ? wbSetting(base) : '—'],
    ]);
  } else {
    const message = errorText(err);
    round(message, 'fail');
    showSummary('fail', 'Something went wrong', [['Problem', message]]);
  }
  endedScreen();
}

export async function runGuide() {
  if (G.phase === 'running') return;
  if (!guideReady()) {
    G.phase = 'ready';
    renderGuideReady();
    return;
  }
  beginRun();
  let stage = 'exposure';
  try {
    setStep('exposure');
    guideShow({
      title: 'Exposure',
      text: 'Reading the camera’s white balance…',
      primary: { label: 'Starting…', disabled: true },
      secondary: null,
      stop: true,
      checks: [],
    });
    await settleStartingPoint();
    checkAbort();
    await firstLook();
    const exposure = guideMode() === 'ambient' ? await runExposure() : await runExposureFlash();
    stage = 'wb';
    await finishGuide(exposure, await runWhiteBalance());
  } catch (err) {
    reportFailure(err, stage);
  } finally {
    clearWaiter();
    if (G.phase === 'running') G.phase = 'finished';
    hideBig();
    renderMode();
    document.body.classList.remove('guide-running');
    renderClearArea();
    renderRetake();
  }
}

function summaryRows(exposure, camWb, seconds) {
  const wbRow =
    G.changed.wb !== undefined
      ? `${camWb} — set on the camera (was ${G.changed.wb})`
      : `${camWb} — already correct, camera left as it was`;
  let expRow = `${exposureSummary()} (${exposure.ev})`;
  if (guideMode() === 'flash') expRow += ' — set at the flash';
  else expRow += G.changed.exp !== undefined ? ` — set on the camera (was ${G.changed.exp})` : ' — already correct';
  return [
    ['Exposure', expRow],
    ['White balance', wbRow],
    ['Took', `${seconds} s · ${counted(G.shots, 'shot')}`],
  ];
}

// An empty before-text says nothing, so the row leaves "(was …)" out.
function dropEmptyWas(rows) {
  return rows.map(([name, value]) => [name, value.replace(/ \(was \)$/, '')]);
}

function chime() {
  beep(988, 140);
  setTimeout(() => beep(1319, 260), CHIME_GAP_MS);
}

export async function finishGuide(exposure, wb) {
  try {
    renderExposureOptions(await invoke('camera_exposure_options'));
  } catch {
    // The summary keeps the options it has.
  }
  const seconds = Math.round((Date.now() - G.t0) / 1000);
  const camWb = fmtWbState(await refreshCamNow());
  const rows = dropEmptyWas(summaryRows(exposure, camWb, seconds));
  if (wb.diverging) {
    setStep('wb', true);
    showSummary('fail', 'White balance got worse, not better', [
      ...rows,
      ['Likely cause', 'A B/A shift left on the camera, light that changed between shots, or the tint direction being inverted for this body.'],
      ['Next', 'Check the camera’s WB-shift screen is at 0, then run again. If it repeats, report it.'],
    ]);
    guideShow({ title: 'Needs attention', text: '', primary: { label: '⟳ Run again' }, secondary: null, stop: false });
  } else {
    const notes = [];
    if (exposure.unsettled) notes.push('exposure did not fully settle');
    if (wb.unsettled) notes.push(`white balance not fully settled after ${counted(wb.retests, 'correction')}`);
    setStep('done');
    if (notes.length) {
      showSummary('warn', 'Finished — check before shooting', [...rows, ['Note', notes.join('; ')]]);
    } else {
      if (wb.retests > 0) rows[1][1] += ` · confirmed after ${counted(wb.retests, 'correction')}`;
      showSummary('ok', '✓ Ready to shoot', rows);
    }
    guideShow({ title: notes.length ? 'Finished' : 'All set', text: '', primary: { label: '⟳ Run again' }, secondary: null, stop: false });
    chime();
  }
  primaryAction.run = runGuide;
  G.phase = 'finished';
}

export function stopGuide() {
  if (G.phase !== 'running') return;
  G.abort = true;
  rejectWaiter();
  guideShow({
    text: 'Stopping after the current step…',
    primary: { label: 'Stopping…', disabled: true },
    stop: false,
  });
}
