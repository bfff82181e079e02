'use strict';

import { cam } from '../camera/index.js';
import { byId, setShown } from '../dom.js';
import { fixed, roundHalfUp } from '../format.js';
import { KS } from '../science.js';
import { removeSetting, writeSetting } from '../storage.js';
import { applyCameraUI } from '../wb/index.js';
import { camState, cameraProfile } from '../wb/profile.js';
import { cameraDials, restoreAfterCalibration } from './camera.js';
import { calib } from './state.js';

const STEP_ELEMENTS = { baseline: 'wbCalStep1', shifted: 'wbCalStep2' };
const NOT_CAPTURED = 'not captured';

function withBold(el, before, bold, after) {
  const b = document.createElement('b');
  b.textContent = bold;
  el.replaceChildren(before, b, after);
}

// Who turns the dial: telling the operator to dial while the app does it would
// double the shift on the second frame.
export function renderCalibHow() {
  const how1 = byId('wbCalHow1');
  const how2 = byId('wbCalHow2');
  if (cameraDials('baseline')) {
    withBold(how1, 'Hold the grey card still and shoot — the app sets ', 'both', ' shift axes to 0 for this frame.');
  } else {
    withBold(how1, 'Set ', 'both', ' shift axes to 0, shoot the grey card, then load it and click the card area.');
  }
  if (cameraDials('shifted')) {
    withBold(how2, '— the app dials it for this frame. Keep the card and the light ', 'exactly', ' as they were, and shoot again.');
    return;
  }
  withBold(how2, '— change ', 'nothing else', ' — re-shoot, then load and click the card.');
  if (cam.connected) how2.append(' Kestrane sets only whole steps on a Canon body, so dial this one on the camera yourself.');
}

export function armStep(step) {
  calib.step = step;
  for (const [name, id] of Object.entries(STEP_ELEMENTS)) byId(id).classList.toggle('armed', name === step);
}

function showCapture(id, sample) {
  const cap = byId(id);
  cap.textContent = sample
    ? `captured RGB ${roundHalfUp(sample.r)}, ${roundHalfUp(sample.g)}, ${roundHalfUp(sample.b)}`
    : NOT_CAPTURED;
  cap.classList.toggle('captured', Boolean(sample));
}

function showVerdict(style, message) {
  const box = byId('wbCalResult');
  box.className = `confirm ${style}`;
  box.textContent = message;
}

function showActions(shown) {
  setShown(byId('wbCalSave'), shown);
  setShown(byId('wbCalAgain'), shown);
}

function mean(runs) {
  return runs.reduce((sum, run) => sum + run.duvPerUnit, 0) / runs.length;
}

export function evaluateCalibration() {
  if (!calib.baseline || !calib.shifted) return;
  const units = Number.parseFloat(byId('wbCalUnits').value);
  const result = KS.calibrateDuvPerUnit(calib.baseline, calib.shifted, units, byId('wbCalDir').value);
  if (!result.ok) {
    showVerdict('pending', `⚠ ${result.message}`);
    showActions(false);
    return;
  }
  calib.runs.push(result);
  const n = calib.runs.length;
  const average = n > 1 ? ` Average of ${n} runs: ${fixed(mean(calib.runs), 5)}.` : '';
  showVerdict('good', `✓ ${result.message}${average}`);
  byId('wbCalRuns').textContent =
    n > 1
      ? `Runs: ${calib.runs.map((run) => fixed(run.duvPerUnit, 5)).join(', ')}`
      : 'Repeat with a second run to average out noise.';
  showActions(true);
}

export function captureCalibrationSample(sample) {
  if (calib.step === 'baseline') {
    calib.baseline = sample;
    showCapture('wbCalCap1', sample);
  } else {
    calib.shifted = sample;
    showCapture('wbCalCap2', sample);
  }
  armStep('idle');
  evaluateCalibration();
  if (calib.baseline && calib.shifted) restoreAfterCalibration();
}

function clearFrames() {
  calib.baseline = null;
  calib.shifted = null;
  showCapture('wbCalCap1', null);
  showCapture('wbCalCap2', null);
}

// The remembered camera setting survives: the camera is not touched here.
export function resetWizard() {
  armStep('idle');
  clearFrames();
  calib.runs = [];
  setShown(byId('wbCalResult'), false);
  showActions(false);
  byId('wbCalRuns').textContent = '';
}

// The brand's profile sets the title, the hint and the limits of the units field.
export function applyCalibProfile() {
  const profile = cameraProfile();
  const { max, increment } = profile.gm;
  byId('wbCalTitle').textContent = `Calibrate ${profile.label} tint steps`;
  byId('wbCalMaxHint').textContent = `This body allows up to ${max} in ${increment} increments — use the largest shift you can for the cleanest measurement.`;
  const units = byId('wbCalUnits');
  units.max = String(max);
  units.step = String(increment);
  if (Number.parseFloat(units.value) > max) units.value = String(max);
}

function utcDate() {
  return new Date().toISOString().slice(0, 10);
}

function save() {
  if (calib.runs.length === 0) return;
  const record = { duvPerUnit: mean(calib.runs), runs: calib.runs.length, date: utcDate() };
  writeSetting(`ks-cal-${camState.key}`, JSON.stringify(record));
  resetWizard();
  applyCameraUI();
  showVerdict('good', '✓ Saved. Recommendations now use your measured value.');
  setShown(byId('wbCalResult'), true);
}

function resetToDefault() {
  removeSetting(`ks-cal-${camState.key}`);
  resetWizard();
  applyCameraUI();
}

function togglePanel() {
  const panel = byId('wbCalPanel');
  const opening = panel.classList.contains('hidden');
  setShown(panel, opening);
  if (opening) panel.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
}

export function bindWizard() {
  byId('wbCalibrate').addEventListener('click', togglePanel);
  byId('wbCalClose').addEventListener('click', () => setShown(byId('wbCalPanel'), false));
  byId('wbCalArm1').addEventListener('click', () => armStep('baseline'));
  byId('wbCalArm2').addEventListener('click', () => armStep('shifted'));
  byId('wbCalAgain').addEventListener('click', () => {
    clearFrames();
    armStep('baseline');
  });
  byId('wbCalSave').addEventListener('click', save);
  byId('wbCalReset').addEventListener('click', resetToDefault);
  byId('wbCalUnits').addEventListener('input', renderCalibHow);
  byId('wbCalDir').addEventListener('change', renderCalibHow);
}
