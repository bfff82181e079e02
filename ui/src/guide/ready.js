'use strict';

import { byId } from '../dom.js';
import { expTarget, targetLabel, targetNoun } from '../exposure/index.js';
import { activeTab } from '../tabs.js';
import { camState } from '../wb/profile.js';
import { esc, guideShow, hideSummary, setStep } from './card.js';
import { cam, lastExposureOpts, refreshExposure } from './link.js';
import { G, guideMode, holdArea } from './state.js';
import { refreshCamNow } from './strip.js';

// The ready screen with its checklist, and the poll that keeps it and the
// strip current between runs: neither dial is reported by the body as an event.

const POLL_MS = 2000;
const isManual = () => lastExposureOpts?.shootingMode === 'Manual';

// What the big button does when no wait is pending.
export const primaryAction = { run: null };

export function guideReady() {
  return cam.connected && camState.key === 'canon' && isManual() && expTarget.key !== 'skin';
}

function checklist() {
  const mode = lastExposureOpts?.shootingMode;
  const checks = [
    { ok: cam.connected, text: cam.connected ? `Camera connected — ${cam.model}` : 'Camera not connected' },
    { ok: camState.key === 'canon', text: camState.key === 'canon' ? 'Canon camera profile' : 'Select the Canon profile on the White Balance tab' },
  ];
  if (isManual()) checks.push({ ok: true, text: 'Mode dial on M' });
  else if (cam.connected && mode) checks.push({ ok: false, text: `Mode dial is on ${mode} — turn it to M` });
  else checks.push({ ok: false, wait: cam.connected, text: 'Mode dial on M' });
  if (expTarget.key === 'skin') checks.push({ ok: false, text: 'Target is skin tone — choose a card above the photo' });
  return checks;
}

function bigButton(run) {
  if (!cam.connected) return [{ label: '📷 Connect camera' }, () => byId('camConnect').click()];
  if (camState.key !== 'canon') return [{ label: 'Canon profile needed', disabled: true }, null];
  if (!isManual()) return [{ label: 'Waiting for M mode…', disabled: true }, null];
  if (expTarget.key === 'skin') return [{ label: 'Choose a card to measure', disabled: true }, null];
  return [{ label: '▶ Start' }, run];
}

function readyText() {
  const noun = esc(targetNoun());
  const how = holdArea() ? 'once' : 'in each photo';
  const flash = guideMode() === 'flash' ? ', and adjust the flash when asked.' : '; the rest is automatic.';
  let text = `Camera on its tripod, framed on the booth, with someone holding the ${noun} where faces will be. Press <b>Start</b> — after that you click the ${noun} ${how}${flash}`;
  if (expTarget.key !== 'grey18') {
    text += `<br>An 18% grey card is the most accurate target; ${esc(targetLabel())} works, but less precisely.`;
  }
  return text;
}

let runGuide = null;

// Drawn again on every read of the options, so the history stays: only a new
// run clears it.
export function renderGuideReady() {
  if (G.phase !== 'ready' || !runGuide) return;
  setStep('ready');
  hideSummary();
  const [primary, action] = bigButton(runGuide);
  primaryAction.run = action;
  guideShow({ title: 'Get ready', text: readyText(), primary, secondary: null, stop: false, checks: checklist() });
  G.changed = {};
  refreshCamNow();
}

// A poll still waiting, or a capture in flight, keeps the next one quiet:
// background traffic stays off the camera thread.
let polling = false;

async function poll() {
  if (polling || !cam.connected || cam.busy || G.phase === 'running') return;
  polling = true;
  try {
    if (activeTab() === 'guide' && !isManual()) await refreshExposure();
    if (G.phase !== 'running') await refreshCamNow();
  } finally {
    polling = false;
  }
}

export function startReadyPoll(run) {
  runGuide = run;
  setInterval(poll, POLL_MS);
}
