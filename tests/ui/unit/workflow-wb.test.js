'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const KS = require('../../../ui/color.js');
const KSW = require('../../../ui/workflow.js');

const { canon, nikon, sony } = KS.CAMERA_PROFILES;
const mired = (kelvin) => 1e6 / kelvin;

function near(actual, expected, eps, name) {
  assert.ok(Math.abs(actual - expected) <= eps, `${name}: ${actual} is not within ${eps} of ${expected}`);
}

// A WbAnalysis as far as the workflow reads it.
function analysis(kelvin, { targetKelvin = 5600, gm = 0, saturated = false } = {}) {
  const steps = Math.abs(gm);
  const dir = gm > 0 ? 'G' : 'M';
  return { kelvin, targetKelvin, tint: { steps, dir, label: steps ? `${dir}${steps}` : '0', saturated } };
}

test('the module exports exactly its members', () => {
  const members = [
    'cameraGone', 'cameraChecksAllowed', 'signedGm', 'gmLabel', 'composeOntoBase', 'isSettled', 'miredStep',
    'wbMiredTolerance', 'wbTintTolerance', 'observedKelvinGain', 'wbSecant', 'wbTintSecant', 'wbNextAction',
    'wbShouldRevert', 'WB_KEEP_BEST_MARGIN', 'wbSameSettingNote', 'SHIFT_ANCHOR_MIRED', 'shiftAxisProfile',
    'axisKelvinFromAb', 'abFromAxisKelvin', 'abLabel', 'parseCanonShotWb', 'isAutoWbMode', 'wbShotMismatch',
    'wbNotResponding', 'isoFromLabel', 'shotIsoWrong', 'liveToneCurve', 'liveToneTable', 'liveToneIsIdentity',
    'exposureVerdict', 'exposureStep', 'nominalStops', 'formatStops', 'flashAdvice', 'clickPatchSize', 'patchStats',
    'flashStepStops', 'flashReach', 'notchBounce', 'flashPlan', 'lockReference', 'refreshReference',
    'cardStillThere', 'MIRED_TOLERANCE', 'EV_TOLERANCE', 'MAX_EXPOSURE_STEP', 'mapRegionToLive',
  ];
  assert.deepEqual(Object.keys(KSW).sort(), members.sort());
  assert.equal(KSW.MIRED_TOLERANCE, 5);
  assert.equal(KSW.WB_KEEP_BEST_MARGIN, 0.002);
  assert.equal(KSW.SHIFT_ANCHOR_MIRED, 200);
});

test('on a page the script publishes window.KSW and reads nothing else from the page', () => {
  const source = fs.readFileSync(path.join(__dirname, '../../../ui/workflow.js'), 'utf8');
  const reads = [];
  const window = new Proxy({}, { get: (target, key) => (reads.push(key), target[key]) });
  vm.runInNewContext(source, { window });
  const published = window.KSW;
  reads.length = 0;
  assert.deepEqual(Object.keys(published).sort(), Object.keys(KSW).sort());
  const wb = { kelvin: 5200, targetKelvin: 5600, tint: { steps: 0, dir: 'M', label: '0', saturated: false } };
  assert.equal(published.composeOntoBase(wb, { kelvin: 5600, gm: 0 }, canon, KS).kelvin, 5200);
  assert.deepEqual(reads, []);
});

test('tint and shift labels', () => {
  const signed = [
    [undefined, 0],
    [{ steps: 0, dir: 'G' }, 0],
    [{ steps: 2, dir: 'G' }, 2],
    [{ steps: 1.5, dir: 'M' }, -1.5],
  ];
  for (const [tint, gm] of signed) assert.equal(KSW.signedGm(tint), gm, JSON.stringify(tint));

  const labels = [
    [KSW.gmLabel, 2, 'G2'],
    [KSW.gmLabel, -1.5, 'M1.5'],
    [KSW.gmLabel, 0.25, 'G0.25'],
    [KSW.gmLabel, 0, '0'],
    [KSW.gmLabel, undefined, '0'],
    [KSW.abLabel, 3, 'A3'],
    [KSW.abLabel, -2, 'B2'],
    [KSW.abLabel, -0, '0'],
  ];
  for (const [label, value, text] of labels) assert.equal(label(value), text, `${label.name}(${value})`);
});

test('observedKelvinGain learns only a believable response', () => {
  const at5600 = { kelvin: 5600, residualMired: 10.4 };
  const cases = [
    ['no previous reading', undefined, at5600, null],
    ['no latest reading', at5600, null, null],
    ['moved less than 5 mireds', at5600, { kelvin: 5500, residualMired: 5 }, null],
    ['a recorded run: 6.6 mireds moved, 10.4 removed', { kelvin: 5600, residualMired: 10.4 }, { kelvin: 5400, residualMired: 10.4 - 1.6 * 6.614 }, 1.6],
    ['a response of 4 is noise', at5600, { kelvin: 5300, residualMired: 10.4 - 4 * 10.108 }, null],
    ['a cast that grew', at5600, { kelvin: 5300, residualMired: 15 }, null],
  ];
  for (const [name, previous, latest, gain] of cases) {
    const result = KSW.observedKelvinGain(previous, latest);
    if (gain === null) assert.equal(result, null, name);
    else near(result, gain, 0.01, name);
  }
});

test('composeOntoBase adds the residual onto the setting the frame was shot on', () => {
  const base = { kelvin: 5600, gm: 0 };
  const cases = [
    ['no learned response', canon, analysis(5200), base, 5200],
    ['learned response 1.6', { ...canon, kelvinGain: 1.6 }, analysis(5200), base, 5300],
    ['response 4 is not believable', { ...canon, kelvinGain: 4 }, analysis(5200), base, 5200],
  ];
  for (const [name, profile, wb, onto, kelvin] of cases) {
    const rec = KSW.composeOntoBase(wb, onto, profile, KS);
    assert.deepEqual(rec, { kelvin, gm: 0, label: '0', saturated: false, kelvinSaturated: false, composed: true }, name);
  }
});

test('composeOntoBase flags a temperature beyond the dial and a tint beyond the grid', () => {
  const warm = KSW.composeOntoBase(analysis(2500), { kelvin: 3000, gm: 0 }, canon, KS);
  assert.equal(warm.kelvin, 2500);
  assert.equal(warm.kelvinSaturated, true);

  const cool = KSW.composeOntoBase(analysis(10000), { kelvin: 9000, gm: 0 }, canon, KS);
  assert.equal(cool.kelvin, 10000);
  assert.equal(cool.kelvinSaturated, true);

  // Against the tungsten anchor a card read at the top of the dial wants more
  // mireds removed than the base has: still the top of the dial, not the bottom.
  const beyondTop = KSW.composeOntoBase(analysis(10000, { targetKelvin: 3200 }), { kelvin: 5600, gm: 0 }, canon, KS);
  assert.equal(beyondTop.kelvin, 10000);
  assert.equal(beyondTop.kelvinSaturated, true);

  const tints = [
    [{ kelvin: 5600, gm: 2 }, -3, -1, 'M1', false],
    [{ kelvin: 5600, gm: 8 }, 2, 9, 'G9', true],
    [{ kelvin: 5600, gm: -8 }, -1, -9, 'M9', false],
    [{ kelvin: 5600, gm: -9 }, -1, -9, 'M9', true],
  ];
  for (const [onto, tint, gm, label, saturated] of tints) {
    const rec = KSW.composeOntoBase(analysis(5600, { gm: tint }), onto, canon, KS);
    assert.deepEqual([rec.gm, rec.label, rec.saturated], [gm, label, saturated], `G/M ${onto.gm} + ${tint}`);
  }
});

test('composeOntoBase without a base is the absolute answer', () => {
  const wb = analysis(5200, { gm: -2, saturated: false });
  assert.deepEqual(KSW.composeOntoBase(wb, undefined, canon, KS), {
    kelvin: 5200,
    gm: -2,
    label: 'M2',
    saturated: false,
    composed: false,
  });
});

test('tolerances are six tenths of a dial step with a noise floor', () => {
  const shiftCanon = KSW.shiftAxisProfile(canon);
  const cases = [
    ['Canon 5600 K', canon, 5600, 3.13, 1.88],
    ['Canon 6500 K', canon, 6500, 2.33, 1.5],
    ['Canon 10000 K, top of the dial', canon, 10000, 5, 3],
    ['Nikon 5600 K', nikon, 5600, 1, 1.5],
    ['Nikon 3000 K', nikon, 3000, 1, 1.5],
    ['Canon shift axis', shiftCanon, 5000, 5, 3],
  ];
  for (const [name, profile, kelvin, step, tol] of cases) {
    near(KSW.miredStep(profile, kelvin, KS), step, 0.01, `${name} step`);
    near(KSW.wbMiredTolerance(profile, kelvin, KS), tol, 0.01, `${name} tolerance`);
  }
  const tints = [
    [canon, 0.6],
    [nikon, 0.15],
    [sony, 0.15],
    [{ ...canon, gm: {} }, 0.6],
  ];
  for (const [profile, tol] of tints) near(KSW.wbTintTolerance(profile), tol, 1e-12, profile.label);
});

test('isSettled: tint inclusive, Kelvin strict', () => {
  const base = { kelvin: 5600, gm: 0 };
  const exactMireds = mired(5500) - mired(5600);
  const cases = [
    ['same setting', { kelvin: 5600, gm: 0 }, base, undefined, undefined, true],
    ['defaults: one G/M unit and 3.25 mireds', { kelvin: 5500, gm: 1 }, base, undefined, undefined, true],
    ['two G/M units', { kelvin: 5600, gm: 2 }, base, undefined, undefined, false],
    ['Kelvin exactly at the tolerance', { kelvin: 5500, gm: 0 }, base, exactMireds, 1, false],
    ['tint exactly at the tolerance', { kelvin: 5600, gm: 0.6 }, base, 1.88, 0.6, true],
    ['one Canon step at the Canon tolerance', { kelvin: 5700, gm: 0 }, base, 1.88, 0.6, false],
    ['no recommendation', undefined, base, undefined, undefined, false],
    ['no base', base, null, undefined, undefined, false],
  ];
  for (const [name, rec, onto, tol, gmStep, settled] of cases) {
    assert.equal(KSW.isSettled(rec, onto, tol, gmStep), settled, name);
  }
});

test('wbSecant steps on the Kelvin axis from the last two readings', () => {
  const reading = (kelvin, residualMired) => ({ kelvin, residualMired });
  const cases = [
    ['bracketed between', reading(5600, 6.6), reading(5300, -4), { kelvin: 5400, bracketed: true, settled: false }],
    ['bracketed, no step between: nearer wins', reading(5600, 1), reading(5500, -2), { kelvin: 5600, bracketed: true, settled: true }],
    ['bracketed, no step between: a tie keeps the latest', reading(5600, 1), reading(5500, -1), { kelvin: 5500, bracketed: true, settled: true }],
    ['same side, under-responding body', reading(5600, 10), reading(5300, 4), { kelvin: 5100, bracketed: false, settled: false }],
    ['same side, far beyond the top of the dial', reading(9000, -60), reading(10000, -55), { kelvin: 10000, bracketed: false, settled: false }],
    ['same side, response near 1', reading(5600, 10), reading(5300, 0.4), null],
    ['same side, cast grew', reading(5600, 4), reading(5300, 10), null],
    ['same side, too close together', reading(5600, 4), reading(5500, 3), null],
    ['same setting', reading(5600, 4), reading(5600, -3), null],
    ['no previous reading', null, reading(5600, 4), null],
  ];
  for (const [name, previous, latest, step] of cases) {
    assert.deepEqual(KSW.wbSecant(previous, latest, canon, KS), step, name);
  }
});

test('wbSecant lets a very under-responding body at most double the step', () => {
  // Gain 0.1 is used as 0.5: 2 mireds of residual become a 4-mired move.
  const previous = { kelvin: 5600, residualMired: 3.0108 };
  const latest = { kelvin: 5300, residualMired: 2 };
  const step = KSW.wbSecant(previous, latest, nikon, KS);
  near(mired(step.kelvin), mired(5300) + 4, 0.5, 'moved mireds');
});

test('wbTintSecant steps on the green/magenta axis', () => {
  const reading = (gm, residualGm) => ({ gm, residualGm });
  const cases = [
    ['bracketed: G3 then G1 gives G2', reading(3, -1), reading(1, 1), { gm: 2, bracketed: true, settled: false }],
    ['bracketed, neighbours: nearer wins', reading(2, -1), reading(1, 2), { gm: 2, bracketed: true, settled: true }],
    ['same side, gain 2', reading(0, -3), reading(-1, -1), { gm: -2, bracketed: false, settled: false }],
    ['same side, gain 0.2 used as 0.5', reading(0, -2), reading(-1, -1.8), { gm: -5, bracketed: false, settled: false }],
    ['same side, nothing left to correct', reading(0, -2), reading(-1, 0), null],
    ['same side, cast grew', reading(0, -1), reading(-1, -2), null],
    ['same setting', reading(1, -1), reading(1, 1), null],
    ['no latest reading', reading(1, -1), undefined, null],
  ];
  for (const [name, previous, latest, step] of cases) {
    assert.deepEqual(KSW.wbTintSecant(previous, latest, canon, KS), step, name);
  }
});

test('wbTintSecant snaps onto a fractional grid and never gives a negative zero', () => {
  const step = KSW.wbTintSecant({ gm: 0.5, residualGm: -0.3 }, { gm: -0.5, residualGm: 0.2 }, nikon, KS);
  assert.ok(Object.is(step.gm, 0), `gm ${step.gm}`);
  const quarter = KSW.wbTintSecant({ gm: 0, residualGm: 1 }, { gm: 0.5, residualGm: 0.3 }, nikon, KS);
  assert.deepEqual(quarter, { gm: 0.75, bracketed: false, settled: false });
});

test('wbNextAction decides in its fixed order', () => {
  const input = {
    usable: true,
    rec: { kelvin: 5300, gm: 0 },
    base: { kelvin: 5600, gm: 0 },
    rel: 0.02,
    prevRel: undefined,
    retestsDone: 0,
    maxRetests: 3,
    gmStep: 0.6,
    miredTol: 1.88,
    bracketed: false,
    tintBracketed: false,
  };
  const settled = { rec: { kelvin: 5600, gm: 0 } };
  const cases = [
    ['not usable wins over everything', { usable: false, ...settled }, 'cannot-judge'],
    ['settled', settled, 'converged'],
    ['converged wins over a grown cast', { ...settled, rel: 0.035, prevRel: 0.02 }, 'converged'],
    ['cast grew by both margins', { rel: 0.035, prevRel: 0.02 }, 'diverging'],
    ['cast grew, but only a little', { rel: 0.012, prevRel: 0.008 }, 'apply'],
    ['cast grew past neutral on the Kelvin axis', { rel: 0.035, prevRel: 0.02, bracketed: true }, 'apply'],
    ['cast grew past neutral on the tint axis', { rel: 0.035, prevRel: 0.02, tintBracketed: true }, 'apply'],
    ['divergence wins over the retest limit', { rel: 0.035, prevRel: 0.02, retestsDone: 3 }, 'diverging'],
    ['retests used up', { retestsDone: 3 }, 'give-up'],
    ['a bracket earns one more retest', { retestsDone: 3, bracketed: true }, 'apply'],
    ['and only one', { retestsDone: 4, tintBracketed: true }, 'give-up'],
    ['first reading', {}, 'apply'],
  ];
  for (const [name, fields, action] of cases) {
    assert.equal(KSW.wbNextAction({ ...input, ...fields }), action, name);
  }
});

test('wbShouldRevert goes back only to a clearly better, different setting', () => {
  const best = { rel: 0.014, kelvin: 5600, gm: 0 };
  const cases = [
    ['worse on a neighbouring setting', best, { rel: 0.018, kelvin: 5700, gm: 0 }, undefined, true],
    ['same setting after rounding G/M', best, { rel: 0.018, kelvin: 5600, gm: 0.4 }, undefined, false],
    ['other G/M after rounding', best, { rel: 0.018, kelvin: 5600, gm: 0.6 }, undefined, true],
    ['only 0.001 worse', best, { rel: 0.015, kelvin: 5700, gm: 0 }, undefined, false],
    ['a wider margin', best, { rel: 0.018, kelvin: 5700, gm: 0 }, 0.005, false],
    ['no best', null, { rel: 0.018, kelvin: 5700, gm: 0 }, undefined, false],
    ['no final', best, undefined, undefined, false],
  ];
  for (const [name, kept, final, margin, revert] of cases) {
    assert.equal(KSW.wbShouldRevert(kept, final, margin), revert, name);
  }
});

test('shiftAxisProfile puts the A/B grid on a mired axis', () => {
  const learned = { ...canon, kelvinGain: 1.6 };
  const cases = [
    [learned, { min: 4082, max: 6452, miredStep: 5 }],
    [nikon, { min: 4348, max: 5882, miredStep: 2.5 }],
    [sony, { min: 4255, max: 6061, miredStep: 2.5 }],
  ];
  for (const [profile, kelvin] of cases) {
    const axis = KSW.shiftAxisProfile(profile);
    assert.deepEqual(axis.kelvin, kelvin, profile.label);
    assert.equal(axis.shiftAxis, true);
    assert.equal('kelvinGain' in axis, false);
    assert.deepEqual(axis.gm, profile.gm);
  }
  assert.equal(learned.kelvinGain, 1.6);
  assert.equal(learned.shiftAxis, undefined);
  assert.notEqual(KSW.shiftAxisProfile(canon), KSW.shiftAxisProfile(canon));
});

test('A/B positions and their bookkeeping Kelvin', () => {
  const toKelvin = [
    [canon, 0, 5000],
    [canon, 3, 5405],
    [canon, -9, 4082],
    [nikon, 0.5, 5063],
  ];
  for (const [profile, ab, kelvin] of toKelvin) {
    assert.equal(KSW.axisKelvinFromAb(ab, profile), kelvin, `${profile.label} A/B ${ab}`);
  }
  const toAb = [
    [canon, 5405, 3],
    [canon, 3000, -9],
    [canon, 20000, 9],
    [nikon, 5063, 0.5],
    [nikon, 4950, -0.5],
  ];
  for (const [profile, kelvin, ab] of toAb) {
    assert.equal(KSW.abFromAxisKelvin(kelvin, profile), ab, `${profile.label} ${kelvin} K`);
  }
  assert.ok(Object.is(KSW.abFromAxisKelvin(5000, canon), 0), 'A/B 0 is a plain zero');
  assert.ok(Object.is(KSW.abFromAxisKelvin(4995, canon), 0), 'a small blue residue rounds to a plain zero');
});

test('wbNotResponding spots a body that ignores the dial', () => {
  const cases = [
    ['7200 K then 8500 K, same cast', { kelvin: 7200, residualMired: -21 }, { kelvin: 8500, residualMired: -21 }, true],
    ['9 mireds apart', { kelvin: 5000, residualMired: -9 }, { kelvin: 5240, residualMired: -9 }, false],
    ['a response of 0.25', { kelvin: 7200, residualMired: -21 }, { kelvin: 8500, residualMired: -21 + 0.25 * 21.24 }, false],
    ['a response of -0.1', { kelvin: 7200, residualMired: -21 }, { kelvin: 8500, residualMired: -21 - 0.1 * 21.24 }, true],
    ['no previous reading', undefined, { kelvin: 8500, residualMired: -21 }, false],
  ];
  for (const [name, previous, latest, notResponding] of cases) {
    assert.equal(KSW.wbNotResponding(previous, latest), notResponding, name);
  }
});

test('wbSameSettingNote counts repeat readings on one setting', () => {
  const on = (kelvin, gm) => ({ rel: 0.01, settled: false, on: { kelvin, gm } });
  const cases = [
    ['three on one setting', [on(5600, 2), on(5600, 2), on(5600, 2)], undefined, '3 readings on 5600K G2'],
    ['the last two', [on(5500, 0), on(5600, 0), on(5600, 0)], undefined, 'last 2 on 5600K'],
    ['a break in the middle', [on(5600, 0), on(5500, 0), on(5600, 0)], undefined, ''],
    ['an unrecorded setting stops the count', [on(5600, 0), { rel: 0.01, settled: false, on: null }, on(5600, 0), on(5600, 0)], undefined, 'last 2 on 5600K'],
    ['one entry', [on(5600, 0)], undefined, ''],
    ['last entry without a setting', [on(5600, 0), on(5600, 0), { rel: 0.01, settled: true, on: null }], undefined, ''],
    ['empty trail', [], undefined, ''],
    ['a formatter for the shift axis', [on(5405, -1), on(5405, -1)], (s) => `A/B ${KSW.abLabel(KSW.abFromAxisKelvin(s.kelvin, canon))}`, '2 readings on A/B A3'],
  ];
  for (const [name, trail, label, note] of cases) {
    assert.equal(KSW.wbSameSettingNote(trail, label), note, name);
  }
});
