'use strict';

import { byId, setShown } from '../dom.js';
import { targetNoun } from '../exposure/index.js';
import { KS, KSW } from '../science.js';
import { esc, guideShow, round } from './card.js';
import { beep, drawLiveBox, live, setLiveView } from './link.js';
import { G, holdArea, setHoldArea, storeLock } from './state.js';
import { guideViewer } from './viewer.js';
import { accepts, clearWaiter, settleWaiter, waitForAny } from './wait.js';

// The sample area on the guided photo: taking it, checking that the card is
// still under it, asking for it again, and the result screens that keep the
// photo editable.

const REPOINT_LINE =
  '<span class="guide-repoint">Box not on the card? <b>Click or drag on the photo</b> to measure a different area, or <b>Retake photo</b>.</span>';

// Set by the photo module, which this one calls back into for a retake.
let retakePhoto = null;
let rerenderReady = () => {};

export function bindAreaCallbacks({ takePhoto, renderGuideReady }) {
  retakePhoto = takePhoto;
  rerenderReady = renderGuideReady;
}

const noun = () => esc(targetNoun());

export async function stopLiveQuietly() {
  if (!live.on) return;
  try {
    await setLiveView(false, true);
  } catch {
    // Shooting goes on without live view.
  }
}

function markAwaiting(on) {
  byId('gView').closest('.photo-card').classList.toggle('awaiting-select', on);
}

export function renderClearArea() {
  const button = byId('gClearArea');
  setShown(button, G.lock !== null);
  button.disabled = G.phase === 'running' && !accepts('clear');
}

export function renderRetake() {
  setShown(byId('gRetake'), accepts('retake'));
}

export function showArea(ghost) {
  guideViewer().setOverlay(G.lock, ghost);
}

export function lockArea(region) {
  G.lock = region;
  const size = guideViewer().size();
  if (size) G.lockAspect = size.w / size.h;
  storeLock();
  showArea(false);
  const stats = guideViewer().sampleRegion(region);
  G.lockRef = stats ? KSW.lockReference(stats, KS) : null;
  renderClearArea();
  return stats;
}

export function forgetArea() {
  G.lock = null;
  G.lockRef = null;
  storeLock();
  guideViewer().setOverlay(null);
  if (live.on) drawLiveBox();
  renderClearArea();
}

// Whatever the answer, nothing of the wait is left behind: not the mark, not
// the wait, not the buttons it enabled.
async function awaitAnswer(kinds) {
  markAwaiting(true);
  try {
    return await waitForAny(kinds);
  } finally {
    markAwaiting(false);
    clearWaiter();
    renderClearArea();
  }
}

export async function pickCard() {
  for (;;) {
    await stopLiveQuietly();
    const again = G.lock !== null;
    guideViewer().setOverlay(G.lock, true);
    const sameSpot = again
      ? ` Card still inside the dashed box from the last photo? Press <b>Same spot</b> (or ${esc(window.KSPlatform?.enter ?? 'Enter')}).`
      : '';
    guideShow({
      title: `Point at the ${targetNoun()}`,
      text: `Photo taken. <b>Click the ${noun()}</b> in the photo, or drag a box across it.${sameSpot} Not in the photo? <b>Retake photo</b>.`,
      primary: { label: again ? '⟳ Same spot' : '📷 Retake photo' },
      secondary: again ? { label: '📷 Retake photo' } : null,
      stop: true,
    });
    beep(660, 160);
    let answer;
    try {
      answer = await awaitAnswer(['select', 'primary', 'retake']);
    } finally {
      guideViewer().fit();
    }
    if (answer.kind === 'select') {
      const stats = lockArea(answer.value);
      round('Card picked on this photo.', 'ok');
      return stats;
    }
    if (answer.kind === 'primary' && answer.value === 'primary' && again) {
      showArea(false);
      const stats = G.lockRef ? null : lockArea(G.lock);
      round('Same spot as the last photo.', 'ok');
      return stats;
    }
    await retakePhoto('retake');
  }
}

export async function askForCard(title, lead) {
  for (let first = lead; ; first = 'Photo taken.') {
    await stopLiveQuietly();
    guideShow({
      title,
      text: `${first} <b>Click the ${noun()}</b> in the photo, or drag a box across it. Not in the photo? <b>Retake photo</b>.`,
      primary: { label: '📷 Retake photo' },
      secondary: null,
      stop: true,
    });
    beep(660, 160);
    const answer = await awaitAnswer(['select', 'primary', 'retake']);
    if (answer.kind === 'select') return lockArea(answer.value);
    await retakePhoto('retake');
  }
}

// A card no longer under the area is not an error: the operator is asked.
export async function sampleCard() {
  const stats = guideViewer().sampleRegion(G.lock);
  if (stats && G.lockRef && KSW.cardStillThere(G.lockRef, stats, KS).ok) {
    G.lockRef = KSW.refreshReference(G.lockRef, stats, KS);
    return stats;
  }
  showArea(true);
  const picked = await askForCard(`Point at the ${targetNoun()}`, `Where is the ${noun()} in this photo?`);
  round('Card picked on this photo.', 'ok');
  return picked;
}

// → "primary", "secondary" or "repointed" (measure again on the photo now on screen).
export async function decide(title, text, primary, secondary) {
  await stopLiveQuietly();
  guideShow({
    title,
    text: `${text}<br>${REPOINT_LINE}`,
    primary: { label: primary },
    secondary: secondary ? { label: secondary } : null,
    stop: true,
  });
  beep(660, 120);
  const answer = await awaitAnswer(['primary', 'select', 'clear', 'retake']);
  if (answer.kind === 'retake') {
    await retakePhoto('retake');
    if (holdArea() && G.lock) lockArea(G.lock);
    else await pickCard();
    return 'repointed';
  }
  if (answer.kind === 'select') {
    lockArea(answer.value);
    round('Measuring your new area.', 'ok');
    return 'repointed';
  }
  if (answer.kind === 'clear') {
    forgetArea();
    round('Sample area cleared.', 'warn');
    await askForCard(`Point at the ${targetNoun()}`, 'Area cleared.');
    return 'repointed';
  }
  return answer.value;
}

function isArea(region) {
  return Boolean(region) && region.fx1 > region.fx0 && region.fy1 > region.fy0;
}

export function onGuideSelect(region) {
  if (!isArea(region)) return;
  if (settleWaiter('select', region)) return;
  if (G.phase === 'running') return;
  lockArea(region);
  round('Sample area set for the next run.', 'ok');
}

export function clearArea() {
  if (settleWaiter('clear')) return;
  if (G.phase === 'running') return;
  forgetArea();
  round('Sample area cleared — the next photo will ask for the card.', 'warn');
}

export function renderHold() {
  byId('gHold').setAttribute('aria-pressed', String(holdArea()));
}

export function toggleHold() {
  const on = !holdArea();
  setHoldArea(on);
  renderHold();
  if (live.on) drawLiveBox();
  if (G.phase !== 'running') rerenderReady();
  round(on ? 'Holding the sample area: every photo is measured in the same box.' : 'Pointing at the card on each photo.', 'ok');
}
