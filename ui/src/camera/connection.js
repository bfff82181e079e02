'use strict';

import { errorText, invoke } from '../bridge.js';
import { byId, setShown } from '../dom.js';
import { G, renderGuideReady } from '../guide/index.js';
import { KSW } from '../science.js';
import { dropStaleBase, updateApplyRow } from '../shoot/index.js';
import { writeSetting } from '../storage.js';
import { applyWbTargetUI, renderWbPrimary } from '../wb/index.js';
import { wbCam } from '../wb/profile.js';
import { defaultTargetToCameraIfUnchosen } from '../wb/target.js';
import { renderCalibHow } from '../wizard/index.js';
import { camError } from './error-line.js';
import { refreshExposure } from './exposure-bar.js';
import { dropLiveView, renderLiveButton } from './live-view.js';
import { cam, UNNAMED_STATUS } from './state.js';

const AUTO_CONNECT_EVERY = 6000;
const CAMERA_CHECK_EVERY = 3000;
const NOT_CONNECTED = { connected: false };

let camSupported = false;
let autoConnectBusy = false;
let cameraCheckBusy = false;

function renderConnection() {
  const status = byId('camStatus');
  status.textContent = cam.connected ? cam.model : 'Not connected';
  status.classList.toggle('ok', cam.connected);
  setShown(byId('camConnect'), !cam.connected);
  setShown(byId('camDisconnect'), cam.connected);
  const shoot = byId('camShoot');
  shoot.disabled = !cam.connected || cam.busy;
  setShown(shoot, cam.connected);
  renderWbPrimary();
  renderCalibHow();
  setShown(byId('camLive'), cam.connected);
}

export function applyCameraState(st) {
  cam.connected = st?.connected === true;
  // A body that names no model is not the one connected before it: keeping the
  // old name would file this body's findings under that one.
  if (cam.connected) {
    wbCam.model = st.model || '';
    writeSetting('ks-cam-model', wbCam.model);
    dropStaleBase();
  }
  cam.model = cam.connected ? st.model || UNNAMED_STATUS : '';
  renderConnection();
  camError(st?.message || '');
  if (!cam.connected) dropLiveView();
  renderLiveButton();
  updateApplyRow();
  refreshExposure();
  defaultTargetToCameraIfUnchosen();
  applyWbTargetUI();
  renderGuideReady();
}

async function connect() {
  const button = byId('camConnect');
  button.disabled = true;
  byId('camStatus').textContent = 'Connecting…';
  camError('');
  try {
    applyCameraState(await invoke('camera_connect'));
  } catch (err) {
    applyCameraState(NOT_CONNECTED);
    camError(errorText(err));
  } finally {
    button.disabled = false;
  }
}

async function disconnect() {
  try {
    await invoke('camera_disconnect');
  } catch {
    // The page lets go of the body either way.
  }
  applyCameraState(NOT_CONNECTED);
}

export async function autoConnect() {
  byId('camStatus').textContent = 'Looking for a camera…';
  try {
    applyCameraState(await invoke('camera_connect'));
  } catch {
    applyCameraState(NOT_CONNECTED);
    camError('');
    byId('camStatus').textContent = 'Not connected';
  }
}

// Background traffic stays off the camera thread while a photo is in flight or
// a guided run is using the body.
function backgroundAllowed() {
  return camSupported && !cam.busy && !autoConnectBusy && KSW.cameraChecksAllowed(G.phase);
}

async function reconnectTick() {
  if (!backgroundAllowed() || cam.connected) return;
  autoConnectBusy = true;
  try {
    await autoConnect();
  } finally {
    autoConnectBusy = false;
  }
}

// A reply with a message is the camera thread too busy to answer, not a lost body.
async function lossCheckTick() {
  if (!backgroundAllowed() || !cam.connected || cameraCheckBusy) return;
  cameraCheckBusy = true;
  try {
    const st = await invoke('camera_status');
    if (cam.connected && KSW.cameraGone(st)) applyCameraState(st);
  } catch {
    // The next check asks again.
  } finally {
    cameraCheckBusy = false;
  }
}

export async function initCamera() {
  let st;
  try {
    st = await invoke('camera_status');
  } catch {
    return;
  }
  if (st?.supported !== true) return;
  camSupported = true;
  setShown(byId('cameraBar'), true);
  applyCameraState(st);
  if (!cam.connected) reconnectTick();
}

export function bindConnection() {
  byId('camConnect').addEventListener('click', connect);
  byId('camDisconnect').addEventListener('click', disconnect);
  setInterval(reconnectTick, AUTO_CONNECT_EVERY);
  setInterval(lossCheckTick, CAMERA_CHECK_EVERY);
}
