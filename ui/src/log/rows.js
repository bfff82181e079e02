'use strict';

import { targetLabel } from '../exposure/target.js';
import { fixed, roundHalfUp, signed } from '../format.js';
import { cameraProfile, wbAxis, wbSetting, wbSettingShort } from '../wb/profile.js';
import { queueRow } from './session-log.js';

// One CSV row per reading of any tab.

function common(mode, sample) {
  return {
    timestamp: new Date().toISOString(),
    mode,
    r: roundHalfUp(sample.r),
    g: roundHalfUp(sample.g),
    b: roundHalfUp(sample.b),
  };
}

function joinNotes(notes, note) {
  return [...notes, note].filter(Boolean).join('; ');
}

function wbNotes(wb, rec, base) {
  const notes = [wb.tint.estimated ? 'tint step estimated' : 'tint step calibrated'];
  if (rec ? rec.saturated : wb.tint.saturated) notes.push('tint beyond grid range');
  if (rec && wbAxis() === 'shift') notes.push(`recommended ${wbSetting(rec)} (no Kelvin on this body)`);
  if (rec?.composed) notes.push(`composed onto base ${wbSettingShort(base)}`);
  return notes;
}

// The recommendation and its base come from the caller, as they stood when
// the reading was made, so no row can carry a stale recommendation.
export function recordWB(sample, wb, score, { rec = null, base = null, note = '' } = {}) {
  const noKelvin = wbAxis() === 'shift';
  queueRow({
    ...common('white-balance', sample),
    camera: cameraProfile().label,
    light_source_k: wb.targetKelvin,
    neutrality: score.score,
    measured_cct_k: roundHalfUp(wb.cct),
    duv: fixed(wb.duv, 4),
    recommended_kelvin: noKelvin ? '' : (rec ?? wb).kelvin,
    tint: rec ? rec.label : wb.tint.label,
    notes: joinNotes(wbNotes(wb, rec, base), note),
  });
}

export function recordExposure(sample, exp, note = '') {
  queueRow({
    ...common('exposure', sample),
    metering_target: targetLabel(),
    ev_stops: exp.unreliable ? '' : signed(exp.stops, 1),
    luma_255: exp.luma255,
    notes: joinNotes(exp.unreliable ? [`unreliable: ${exp.text}`] : [], note),
  });
}
