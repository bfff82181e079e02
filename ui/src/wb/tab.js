'use strict';

import { cam } from '../camera/index.js';
import { byId, isShown, setShown } from '../dom.js';
import { recordWB } from '../log/index.js';
import { checkPermission } from '../permission.js';
import { pickFromScreen } from '../pick.js';
import { refitCanvases } from '../refit.js';
import { bindFileChooser, createImageSampler, KEPT_CAMERA_FRAME, zoomIds } from '../sampler/sampler.js';
import { currentRec, setBaselineNote, updateApplyRow, wbBase } from '../shoot/index.js';
import { state } from '../state.js';
import { activeTab, setTab } from '../tabs.js';
import {
  applyCalibProfile, calibCaptureArmed, captureCalibrationSample, renderCalibHow, resetWizard,
} from '../wizard/index.js';
import { clearWbPasses, evaluateConfirm } from './confirm.js';
import { camState, cameraProfile, setBrand, storedCalibration, wbSetting } from './profile.js';
import { flagWbWarn, redrawWB, renderWB } from './render.js';
import { bindTargetControls } from './target-ui.js';
import { pushWbTrail, renderWbTrail, resetWbTrail } from './trail.js';

// The White Balance tab: every pick, click, box, drop, paste and camera frame on
// it goes through handleWBSample.

const NEXT_PROMPT = ' apply to the camera, shoot again, then re-check.';

export let wbSampler = null;

function showPrompt(bold, rest) {
  const prompt = byId('wbConfirmPrompt');
  const strong = document.createElement('b');
  strong.textContent = bold;
  prompt.replaceChildren(strong, rest);
}

function log(sample, answer) {
  recordWB(sample, answer.wb, answer.score, { rec: currentRec, base: wbBase });
}

function handleRetest(sample) {
  const answer = evaluateConfirm(sample);
  if (answer.judged) {
    pushWbTrail(answer.score.rel, answer.confirmed);
    renderWbTrail();
  }
  log(sample, answer);
  refitCanvases();
  if (answer.confirmed) {
    state.wbMode = 'recommend';
    renderWbPrimary();
  }
}

// A fresh measurement starts a new run: nothing from an earlier run is judged against it.
function handleMeasurement(sample) {
  const answer = renderWB(sample);
  clearWbPasses();
  resetWbTrail();
  if (answer.usable.usable) pushWbTrail(answer.score.rel, false);
  renderWbTrail();
  log(sample, answer);
  refitCanvases();
  showPrompt('Next:', NEXT_PROMPT);
  setShown(byId('wbConfirmPrompt'), !cam.connected);
  setShown(byId('wbConfirmBtn'), true);
  setShown(byId('wbConfirmResult'), false);
  renderWbPrimary();
}

export function handleWBSample(sample) {
  if (calibCaptureArmed()) captureCalibrationSample(sample);
  else if (state.wbMode === 'confirm') handleRetest(sample);
  else handleMeasurement(sample);
}

export function wbRetestPending() {
  return activeTab() === 'wb' && cam.connected && isShown(byId('wbConfirmBtn')) && state.wbMode !== 'confirm';
}

// Once a correction waits to be confirmed the big button is the re-check: an
// ordinary shot would reset the camera and re-measure the uncorrected light.
export function renderWbPrimary() {
  const pending = wbRetestPending();
  const shoot = byId('camShoot');
  const kbd = document.createElement('kbd');
  kbd.textContent = 'Space';
  shoot.replaceChildren(pending ? '✓ Re-check to Confirm ' : '⬤ Shoot & sample ', kbd);
  byId('wbConfirmBtn').classList.toggle('superseded', pending);
}

export function armConfirm() {
  setTab('wb');
  state.wbMode = 'confirm';
  const base = wbBase ? ` The retest is shot on the current source WB (${wbSetting(wbBase)}), and the next recommendation refines it.` : '';
  showPrompt(
    'Confirm mode — sample your NEW test photo now:',
    ` Pick from Screen, Open an image, drag it in, or paste (${window.KSPlatform.mod}V).${base}`,
  );
  setShown(byId('wbConfirmPrompt'), true);
  setShown(byId('wbConfirmResult'), false);
  setBaselineNote('');
  renderWbPrimary();
}

export async function doScreenPick(button) {
  if (button.disabled) return;
  if (!(await checkPermission(true))) return;
  const markup = button.innerHTML;
  button.disabled = true;
  button.textContent = 'Sampling…';
  try {
    const result = await pickFromScreen(state.sampleSize);
    if (result?.error) flagWbWarn(result.error);
    else if (result) handleWBSample({ r: result.r, g: result.g, b: result.b, clipped: result.clipped });
  } finally {
    button.disabled = false;
    button.innerHTML = markup;
  }
}

export function startPick() {
  setTab('wb');
  return doScreenPick(byId('wbPick'));
}

// The test is on the value, not on the record: a record may hold only learned gains.
function showCalibrationBadge() {
  const record = storedCalibration(camState.key);
  const badge = byId('wbCalBadge');
  const calibrated = typeof record?.duvPerUnit === 'number' && record.duvPerUnit > 0;
  badge.textContent = calibrated ? `calibrated ${record.duvPerUnit.toFixed(5)}/unit` : 'using estimated default';
  badge.className = calibrated ? 'badge good' : 'badge';
}

export function applyCameraUI() {
  byId('wbCamera').value = camState.key;
  byId('wbCardTitle').textContent = `${cameraProfile().label} Custom WB`;
  applyCalibProfile();
  renderCalibHow();
  showCalibrationBadge();
  redrawWB();
}

function createSampler() {
  wbSampler = createImageSampler({
    canvas: byId('wbCanvas'),
    wrap: byId('wbCanvasWrap'),
    onSample: handleWBSample,
    onLoad: () => setShown(byId('wbIntroHint'), false),
    onReset: () => setShown(byId('wbIntroHint'), true),
    onKeep: () => flagWbWarn(KEPT_CAMERA_FRAME),
    onSelection: (kept) => setShown(byId('wbClearArea'), kept),
    keepSelection: true,
    storeKey: 'ks-wb-selection',
    zoom: zoomIds('wb'),
  });
}

export function setupWbTab() {
  createSampler();
  byId('wbPick').addEventListener('click', startPick);
  byId('wbConfirmBtn').addEventListener('click', armConfirm);
  byId('wbClearArea').addEventListener('click', () => wbSampler.clearSelection());
  byId('wbOpen').addEventListener('click', () => byId('wbFile').click());
  bindFileChooser(byId('wbFile'), wbSampler, flagWbWarn);

  byId('wbCamera').addEventListener('change', (event) => {
    setBrand(event.target.value);
    resetWizard();
    applyCameraUI();
    updateApplyRow();
  });
  bindTargetControls();
}
