'use strict';

import { cam } from '../camera/index.js';
import { byId, setShown } from '../dom.js';
import { fixed, roundHalfUp, signed } from '../format.js';
import { KS, KSW } from '../science.js';
import { composeOntoBase, currentRec, setCurrentRec, updateApplyRow, wbBase } from '../shoot/index.js';
import { state } from '../state.js';
import { castDescription, sampleUsable, shiftRangeNote } from './judge.js';
import { abOf, cameraProfile, wbAxis } from './profile.js';
import { anchorKelvin, anchorLabel } from './target.js';

// Showing one white-balance reading: the swatches, the figures to dial, the
// notes and the badge.

// The reading on screen with the base it was shot on. Drawn again, it is worked
// out from that base: composed onto one the camera moved to since (by Apply or
// a guided run), it would be corrected twice.
let shownReading = null;

const BADGE_STYLE = { Good: 'good', OK: 'ok', Bad: 'bad', Neutral: 'good', Slight: 'ok' };

export function flagWbWarn(text) {
  const line = byId('wbWarn');
  line.textContent = text || '';
  setShown(line, Boolean(text));
}

function rgb(r, g, b) {
  return `rgb(${roundHalfUp(r)}, ${roundHalfUp(g)}, ${roundHalfUp(b)})`;
}

function showSwatches({ r, g, b }) {
  const mean = (r + g + b) / 3;
  const spread = Math.max(r, g, b) - Math.min(r, g, b);
  const grey = roundHalfUp(mean);
  byId('wbSwatch').style.background = rgb(r, g, b);
  byId('wbSwatchRef').style.background = rgb(grey, grey, grey);
  byId('wbRgb').textContent = `${roundHalfUp(r)}, ${roundHalfUp(g)}, ${roundHalfUp(b)}`;
  byId('wbSpread').textContent = `spread ${fixed(spread, 1)} of ${grey} · ${fixed((spread / (mean === 0 ? 1 : mean)) * 100, 1)}%`;
}

export function renderRecommendation() {
  const rec = currentRec;
  if (!rec) return;
  const profile = cameraProfile();
  if (wbAxis() === 'shift') {
    const ab = KSW.abLabel(abOf(rec));
    byId('wbKelvinLabel').textContent = 'Shift A/B';
    byId('wbKelvin').textContent = ab;
    byId('wbText').textContent = `Set ${profile.shiftName} to: ${ab}, ${rec.label}`;
  } else {
    byId('wbKelvinLabel').textContent = 'Kelvin';
    byId('wbKelvin').textContent = `${rec.kelvin}K`;
    byId('wbText').textContent = `Set Custom WB to: ${rec.kelvin}K, Tint ${rec.label}`;
  }
  byId('wbTint').textContent = rec.label;
}

function shiftNote(wb) {
  const { shiftName } = cameraProfile();
  if (wbAxis() === 'shift') {
    return (
      `This camera has no Kelvin setting, so Kestrane corrects it with ${shiftName} on both axes — ` +
      'A/B for warm/cool, G/M for tint — on top of its own Custom WB or preset.'
    );
  }
  if (cam.connected) return `B/A held at 0 automatically — only the ${shiftName} G/M axis is dialled.`;
  return wb.shiftNote;
}

function showDetail(wb, base) {
  const estimated = wb.tint.estimated ? ' · tint step estimated — calibrate for accuracy' : '';
  byId('wbDetail').textContent =
    `Measured CCT ≈ ${roundHalfUp(wb.cct)}K · Duv ${signed(wb.duv, 4)} · anchor ${wb.targetKelvin}K (${anchorLabel(base)})` + estimated;
}

// Only genuine faults are warnings: a cast is reported as an amount, not as a complaint.
function warningFor(wb, usable) {
  if (!usable.usable) return `${usable.why} ${usable.fix}`;
  return wb.saturatedNote || shiftRangeNote(currentRec) || usable.note;
}

function showBadge(score) {
  const confirming = state.wbMode === 'confirm';
  const text = confirming ? score.score : castDescription(score);
  const badge = byId('wbScore');
  byId('wbScoreLabel').textContent = confirming ? 'Neutrality' : 'Cast';
  badge.textContent = text;
  badge.className = `badge ${BADGE_STYLE[text] ?? 'bad'}`;
}

function draw({ sample, base }) {
  const { r, g, b } = sample;
  showSwatches(sample);
  const score = KS.neutralityScore(r, g, b);
  const wb = KS.analyzeWhiteBalance(r, g, b, anchorKelvin(base), cameraProfile());
  setCurrentRec(composeOntoBase(wb, base));
  renderRecommendation();
  const note = byId('wbShiftNote');
  note.textContent = shiftNote(wb);
  setShown(note, true);
  showDetail(wb, base);
  const usable = sampleUsable(r, g, b);
  flagWbWarn(warningFor(wb, usable));
  showBadge(score);
  updateApplyRow();
  return { wb, score, usable };
}

// A sample just taken: it was shot on the setting the camera is on now.
export function renderWB(sample) {
  shownReading = { sample, base: wbBase && { ...wbBase } };
  return draw(shownReading);
}

// A reading let go stays gone: a later redraw would bring back a figure the
// operator has just been told to shoot again.
export function dropShownReading() {
  shownReading = null;
  setCurrentRec(null);
}

// Only what changes the reading itself draws it again (the light source, the
// brand profile, a calibration); false when no reading is shown.
export function redrawWB() {
  if (!shownReading) return false;
  draw(shownReading);
  return true;
}
