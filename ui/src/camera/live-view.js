'use strict';

import { errorText, invoke } from '../bridge.js';
import { byId, setShown } from '../dom.js';
import { guideMode } from '../guide/index.js';
import { readSetting } from '../storage.js';
import { activeTab } from '../tabs.js';
import { camError } from './error-line.js';
import { refreshExposure } from './exposure-bar.js';
import { drawLiveBox } from './live-box.js';
import { cam, live } from './state.js';

const LIVE_INTERVAL_MS = 60;
const LIVE_FRAME_URL = () => globalThis.shell?.resourceUrl('latest', 'kslive');
const VIEWS = { guide: 'gView', exp: 'expView', wb: 'wbView' };

// Every start and stop opens a new generation; a fetch or timer of an older
// one finds it changed after its await and drops what it holds, so a quick
// off→on never runs two chains or puts a stale frame back.
let generation = 0;
let fetching = null;
const retired = new Set();

export function brightLiveWanted() {
  return readSetting('ks-bright-live') !== '0' && guideMode() === 'flash';
}

export function guideLiveWanted() {
  return readSetting('ks-guide-live') !== '0';
}

export function setLiveStatus(text, hold) {
  const badge = byId('gLiveStatus');
  badge.textContent = text;
  badge.classList.toggle('hold', Boolean(hold));
}

// A frame's URL is freed only once a newer frame is on screen (or none is
// shown at all), so the image never points at freed memory.
export function retireShownFrames() {
  for (const url of retired) URL.revokeObjectURL(url);
  retired.clear();
}

export function releaseLiveFrame() {
  clearTimeout(live.timer);
  live.timer = null;
  byId('gLiveImg').removeAttribute('src');
  if (live.url) retired.add(live.url);
  live.url = null;
  retireShownFrames();
}

function current(gen) {
  return gen === generation && live.on;
}

async function fetchFrame(gen) {
  const response = await fetch(LIVE_FRAME_URL());
  if (!current(gen)) return;
  if (response.status === 404) {
    if (!live.url) setLiveStatus('Waiting for the camera…', false);
    return;
  }
  if (response.status !== 200) return;
  const blob = await response.blob();
  if (!current(gen)) return;
  const url = URL.createObjectURL(blob);
  byId('gLiveImg').src = url;
  if (live.url) retired.add(live.url);
  live.url = url;
  if (!live.holding) setLiveStatus('LIVE', false);
}

export async function pullLiveFrame(gen = generation) {
  live.timer = null;
  // A chain started while an older fetch is still out waits for it, so no
  // more than one fetch is ever in flight.
  while (fetching) await fetching;
  if (!current(gen)) return;
  fetching = fetchFrame(gen).catch(() => {});
  await fetching;
  fetching = null;
  if (current(gen)) live.timer = setTimeout(() => pullLiveFrame(gen), LIVE_INTERVAL_MS);
}

export function renderGuideLiveToggle() {
  const toggle = byId('gLiveToggle');
  const wanted = guideLiveWanted();
  toggle.setAttribute('aria-pressed', String(wanted));
  toggle.title = wanted
    ? 'Live view is on — it plays through every countdown. Click to turn it off.'
    : 'Live view is off. Click to turn it on and line the card up.';
  toggle.disabled = !cam.connected;
}

export function renderLiveButton() {
  const button = byId('camLive');
  const armed = live.wanted && !live.on;
  button.classList.toggle('live-on', live.on);
  button.classList.toggle('live-armed', armed);
  if (live.on) button.textContent = '■ Stop live view';
  else button.textContent = armed ? '▶ Show live view' : '▶ Live view';
  if (armed) button.title = 'Live view comes back for every countdown. Click to watch it now.';
  else button.removeAttribute('title');
  renderGuideLiveToggle();
}

export function showGuideLive() {
  const box = byId('gLive');
  const tab = activeTab();
  const view = byId(VIEWS[tab]);
  if (view && box.parentElement !== view) view.append(box);
  setShown(box, live.on);
  byId('gViewTitle').textContent = live.on && tab === 'guide' ? 'Live view — line the card up' : 'Test photo';
  if (live.on) drawLiveBox();
}

function stopped() {
  generation += 1;
  releaseLiveFrame();
}

// A refused stop leaves the body streaming (its ISO could not be put back), so
// the page keeps showing live view and says why, even to a quiet caller.
async function switchLiveView(on, quiet) {
  const brighten = on && brightLiveWanted();
  try {
    await invoke('camera_live_view', { enabled: on, brighten });
  } catch (err) {
    if (!quiet || !on) camError(errorText(err));
    if (on) live.on = false;
    return;
  }
  if (on) live.brightened = brighten;
  live.on = on;
  live.holding = false;
  camError('');
}

export async function setLiveView(on, quiet) {
  if (on === live.on) return;
  const button = byId('camLive');
  button.disabled = true;
  await switchLiveView(on, quiet);
  button.disabled = false;
  if (live.on && on) {
    generation += 1;
    setLiveStatus('Starting…', false);
    pullLiveFrame(generation);
  } else if (!live.on) {
    stopped();
  }
  renderLiveButton();
  showGuideLive();
}

// The camera was lost: the body streams nothing any more, so nothing is sent.
export function dropLiveView() {
  live.wanted = false;
  if (!live.on) return;
  live.on = false;
  stopped();
  showGuideLive();
}

export async function applyBrightLive() {
  if (!live.on) return;
  const brighten = brightLiveWanted();
  try {
    await invoke('camera_live_view', { enabled: true, brighten });
  } catch (err) {
    camError(errorText(err));
    return;
  }
  live.brightened = brighten;
  refreshExposure();
}
