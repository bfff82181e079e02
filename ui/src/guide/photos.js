'use strict';

import { byId } from '../dom.js';
import { targetNoun } from '../exposure/index.js';
import { applyWbTargetUI } from '../wb/index.js';
import { rememberNoKelvin } from '../wb/profile.js';
import { esc, guideShow, round } from './card.js';
import { pickCard } from './area.js';
import {
  captureFrame, establishStartingPoint, guideLiveWanted, live, setBase, setBaselineNote, setLiveView, shotWbProblem,
  showGuideLive,
} from './link.js';
import { refreshCamNow } from './strip.js';
import { G, guideDelay, holdArea } from './state.js';
import { guideViewer } from './viewer.js';
import { checkAbort } from './wait.js';

// Every guided photo: live view through the countdown, the shot, the check of
// its own white balance, and the viewer.

export async function ensureLive() {
  if (guideLiveWanted() && !live.on) {
    try {
      await setLiveView(true, true);
    } catch {
      // Shooting goes on without live view.
    }
  }
  showGuideLive();
}

function showCountdown(text) {
  guideShow({ text, primary: { label: '⬤ …', disabled: true }, secondary: null, stop: true });
}

async function shoot(seconds) {
  const file = await captureFrame({ seconds, button: byId('gPrimary') });
  G.shots += 1;
  checkAbort();
  return file;
}

// A body without colour temperature is moved to the shift axis and the photo
// is taken again within the same step.
async function reshootOnShiftAxis(seconds, problem) {
  rememberNoKelvin();
  round(problem.text, 'warn');
  const start = await establishStartingPoint();
  setBase(start.kelvin, start.gm);
  setBaselineNote(start.note);
  applyWbTargetUI();
  G.changed.wb = G.wbAtStart;
  checkAbort();
  await refreshCamNow('wb');
  round(`White balance ${start.note}. Taking the photo again.`);
  checkAbort();
  showCountdown('Countdown running — <b>hold the card</b> where it was.');
  return shoot(seconds);
}

export async function takePhoto(seconds, purpose) {
  checkAbort();
  await ensureLive();
  checkAbort();
  showCountdown(
    holdArea() && G.lock
      ? 'Countdown running — <b>hold the card in the yellow box</b> on the live view.'
      : `Countdown running — <b>hold the ${esc(targetNoun())}</b> where faces will be, square to the camera.`,
  );
  let file = await shoot(seconds);
  let problem = shotWbProblem();
  if (problem?.problem === 'no-kelvin') {
    file = await reshootOnShiftAxis(seconds, problem);
    problem = shotWbProblem();
  }
  if (problem && problem.problem !== 'not-applied') throw new Error(problem.text);
  if (problem) round(problem.text, 'warn');
  if (!(await guideViewer().loadFile(file, null, 'camera'))) {
    throw new Error(`The camera sent ${file.name} but it could not be decoded.`);
  }
  checkAbort();
  round(`Shot ${G.shots} — ${purpose}.`);
}

export async function guidedShoot(seconds, purpose) {
  await takePhoto(seconds, purpose);
  if (!holdArea()) await pickCard();
}

export function retakeWithCountdown(purpose) {
  return takePhoto(guideDelay(), purpose);
}
