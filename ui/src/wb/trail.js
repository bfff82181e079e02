'use strict';

import { byId, setShown } from '../dom.js';
import { percent } from '../format.js';
import { refitCanvases } from '../refit.js';
import { KSW } from '../science.js';
import { wbBase } from '../shoot/index.js';
import { wbAxis, wbSettingShort } from './profile.js';

// The run's residual cast, one entry per reading, shown on this tab and copied
// onto the guided card.

const DIRECTION_MARGIN = 0.0005;
const SAME_SETTING_TIP =
  'The camera setting didn’t change between these readings, so the small differences are normal variation, not a better or worse setting.';
const TRAILS = [
  ['wbTrail', 'trail'],
  ['gTrail', 'trail guide-trail'],
];

export const wbTrail = [];

export function resetWbTrail() {
  wbTrail.length = 0;
}

// `on` is taken now, while the base is still the setting the reading was shot on.
export function pushWbTrail(rel, settled) {
  const on = wbBase ? { kelvin: wbBase.kelvin, gm: wbBase.gm } : null;
  wbTrail.push({ rel, settled: Boolean(settled), on });
}

export function markWbTrailSettled() {
  if (wbTrail.length) wbTrail[wbTrail.length - 1].settled = true;
}

export function trailDirection(trail) {
  const last = trail[trail.length - 1];
  if (last.settled) return 'settled';
  if (trail.length < 2) return '';
  const fall = trail[trail.length - 2].rel - last.rel;
  if (fall > DIRECTION_MARGIN) return 'closing';
  if (fall < -DIRECTION_MARGIN) return 'growing';
  return '';
}

function span(className, text) {
  const el = document.createElement('span');
  el.className = className;
  el.textContent = text;
  return el;
}

function trailContent(trail) {
  const last = trail[trail.length - 1];
  const parts = [span('trail-head', last.settled ? '✓ White balance settled' : `Refining white balance · pass ${trail.length}`)];
  trail.forEach((entry, i) => {
    if (i > 0) parts.push(span('trail-arrow', '→'));
    parts.push(span(i === trail.length - 1 ? 'trail-step now' : 'trail-step', `${percent(entry.rel)}%`));
  });
  const note = KSW.wbSameSettingNote(trail, wbAxis() === 'shift' ? wbSettingShort : undefined);
  if (note) {
    const el = span('trail-note', note);
    el.title = SAME_SETTING_TIP;
    parts.push(el);
  }
  return parts;
}

export function renderWbTrail() {
  for (const [id, base] of TRAILS) {
    const el = byId(id);
    if (!el) continue;
    if (!wbTrail.length) {
      el.className = `${base} hidden`;
      el.replaceChildren();
      continue;
    }
    const direction = trailDirection(wbTrail);
    el.className = direction ? `${base} ${direction}` : base;
    el.replaceChildren(...trailContent(wbTrail));
    setShown(el, true);
  }
  refitCanvases();
}
