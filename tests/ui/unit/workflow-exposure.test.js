'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const KS = require('../../../ui/color.js');
const KSW = require('../../../ui/workflow.js');

function near(actual, expected, eps, name) {
  assert.ok(Math.abs(actual - expected) <= eps, `${name}: ${actual} is not within ${eps} of ${expected}`);
}

function assertCloseRecord(actual, expected, eps, name) {
  assert.deepEqual(Object.keys(actual).sort(), Object.keys(expected).sort(), name);
  for (const key of Object.keys(expected)) near(actual[key], expected[key], eps, `${name} ${key}`);
}

test('liveToneCurve levels and lifts a dark frame, easing from the last one', () => {
  const flat = new Array(3072).fill(10);
  const even = Array.from({ length: 256 }, (_, i) => (i * 97) % 256);
  const identity = { lo: 0, hi: 255, gamma: 1 };
  const cases = [
    ['no lumas', [], undefined, identity],
    ['absent lumas', undefined, undefined, identity],
    ['a flat dark frame', flat, undefined, { lo: 10, hi: 22, gamma: 0.25 }],
    ['eased toward it', flat, identity, { lo: 3.5, hi: 173.45, gamma: 0.7375 }],
    ['no lumas eased back toward identity', [], { lo: 10, hi: 22, gamma: 0.25 }, { lo: 10 - 3.5, hi: 22 + 81.55, gamma: 0.5125 }],
    ['an evenly spread frame, out of order', even, undefined, { lo: 3, hi: 254, gamma: 1 }],
  ];
  for (const [name, lumas, previous, curve] of cases) {
    assertCloseRecord(KSW.liveToneCurve(lumas, previous), curve, 1e-9, name);
  }
  assert.equal(KSW.liveToneIsIdentity(KSW.liveToneCurve(even)), true);
  assert.equal(even[1], 97, 'the caller\'s lumas are not reordered');
});

test('liveToneTable maps 0..255 through the curve', () => {
  const table = KSW.liveToneTable({ lo: 10, hi: 22, gamma: 0.25 }, 64);
  assert.equal(table.length, 64);
  assert.deepEqual(table.slice(0, 3), [0, 0, 0]);
  near(table[3], 0.6501, 1e-4, 'entry 3');
  assert.ok(table.slice(6).every((v) => v === 1));
  assert.deepEqual(KSW.liveToneTable({ lo: 0, hi: 255, gamma: 1 }, 2), [0, 1]);
  // A collapsed range divides by 1, not by zero.
  assert.deepEqual(KSW.liveToneTable({ lo: 100, hi: 100, gamma: 1 }, 3), [0, 1, 1]);
});

test('liveToneIsIdentity holds only close to doing nothing', () => {
  const cases = [
    [{ lo: 3.9, hi: 248.1, gamma: 0.96 }, true],
    [{ lo: 4, hi: 255, gamma: 1 }, false],
    [{ lo: 0, hi: 248, gamma: 1 }, false],
    [{ lo: 0, hi: 255, gamma: 0.95 }, false],
  ];
  for (const [curve, identity] of cases) assert.equal(KSW.liveToneIsIdentity(curve), identity, JSON.stringify(curve));
});

test('exposureVerdict', () => {
  const cases = [
    [{ stops: 0.1 }, 'ok'],
    [{ stops: -0.1 }, 'ok'],
    [{ stops: 0.2 }, 'adjust'],
    [{ stops: -0.2 }, 'adjust'],
    [{ stops: null }, 'unreliable'],
    [{}, 'unreliable'],
    [undefined, 'unreliable'],
  ];
  for (const [exp, verdict] of cases) assert.equal(KSW.exposureVerdict(exp), verdict, JSON.stringify(exp));
  assert.equal(KSW.exposureVerdict(KS.analyzeExposure(6, 6, 6)), 'unreliable');
  assert.equal(KSW.exposureVerdict(KS.analyzeExposure(118, 118, 118)), 'ok');
});

test('nominalStops reads eighth-stop codes as the dial marks them', () => {
  const cases = [
    [3, 1 / 3],
    [5, 2 / 3],
    [4, 1 / 2],
    [8, 1],
    [11, 4 / 3],
    [-13, -5 / 3],
    [2, 0.25],
    [7, 0.875],
    [-24, -3],
  ];
  for (const [delta, stops] of cases) near(KSW.nominalStops(delta), stops, 1e-12, `code ${delta}`);
  assert.ok(Object.is(KSW.nominalStops(0), 0));
});

test('formatStops speaks as a photographer does', () => {
  const cases = [
    [2 / 3, '+⅔ stop'],
    [-4 / 3, '−1⅓ stops'],
    [1, '+1 stop'],
    [-1, '−1 stop'],
    [2, '+2 stops'],
    [0, '+0 stop'],
    [0.2, '+.2 stop'],
    [1.5, '+1½ stops'],
    [2.3, '+2⅓ stops'],
    [0.875, '+.9 stop'],
    [-0.5, '−½ stop'],
    [1.04, '+1 stop'],
    [1.1, '+1.1 stops'],
    [1.97, '+2 stops'],
  ];
  for (const [s, text] of cases) assert.equal(KSW.formatStops(s), text, `${s}`);
});

test('flashAdvice words the change in tenths or in notches', () => {
  const cases = [
    [[0.7], { up: true, arrow: '▲', amount: '0.7', unit: 'stops', text: 'Increase flash by 0.7 stops', estimated: false }],
    [[-1.25], { up: false, arrow: '▼', amount: '1.2', unit: 'stops', text: 'Decrease flash by 1.2 stops', estimated: false }],
    [[2, true], { up: true, arrow: '▲', amount: '2.0', unit: 'stops', text: 'Increase flash a lot (about 2.0 stops)', estimated: true }],
    [[2, true, 1 / 3], { up: true, arrow: '▲', amount: '2.0', unit: 'stops', text: 'Increase flash a lot (about 2.0 stops)', estimated: true }],
    [[0.7, false, 1 / 3], { up: true, arrow: '▲', amount: '2', unit: 'notches', notches: 2, text: 'Increase flash by 2 notches (⅔ stop)', estimated: false }],
    [[0.2, false, 0.5], { up: true, arrow: '▲', amount: '1', unit: 'notch', notches: 1, text: 'Increase flash by 1 notch (½ stop)', estimated: false }],
    [[-1.6, false, 1], { up: false, arrow: '▼', amount: '2', unit: 'notches', notches: 2, text: 'Decrease flash by 2 notches (2 stops)', estimated: false }],
    [[-1.3, false, 0.1], { up: false, arrow: '▼', amount: '1.3', unit: 'stops', text: 'Decrease flash by 1.3 stops', estimated: false }],
  ];
  for (const [args, advice] of cases) assert.deepEqual(KSW.flashAdvice(...args), advice, JSON.stringify(args));
});

test('flash notch sizes and reach', () => {
  const steps = [
    ['tenth', 0.1],
    ['third', 1 / 3],
    ['half', 0.5],
    ['whole', 1],
    ['auto', null],
    ['toString', null],
    [undefined, null],
  ];
  for (const [setting, stops] of steps) assert.equal(KSW.flashStepStops(setting), stops, String(setting));

  const reach = [
    [undefined, 1 / 6],
    [0.1, 1 / 6],
    [1 / 3, 0.2167],
    [0.5, 0.3],
    [1, 0.55],
  ];
  for (const [step, stops] of reach) near(KSW.flashReach(step), stops, 1e-4, `step ${step}`);
});

test('notchBounce recognises a move between two neighbouring notches', () => {
  const cases = [
    [-0.4, 0.25, { step: 0.65, best: 'latest' }],
    [0.3, -0.6, { step: 0.9, best: 'previous' }],
    [0.5, -0.5, { step: 1, best: 'latest' }],
    [1.0, -0.5, null],
    [0.3, 0.6, null],
    [0, -0.6, null],
    [0.3, 0, null],
    [undefined, 0.4, null],
  ];
  for (const [previous, latest, bounce] of cases) {
    const result = KSW.notchBounce(previous, latest);
    if (bounce === null) assert.equal(result, null, `${previous} → ${latest}`);
    else {
      assert.equal(result.best, bounce.best, `${previous} → ${latest}`);
      near(result.step, bounce.step, 1e-12, `${previous} → ${latest}`);
    }
  }
});

test('flashPlan', () => {
  const cases = [
    ['on target', [0.1], { kind: 'done' }],
    ['within reach of a third-stop notch', [0.2, undefined, 1 / 3], { kind: 'fine-tune' }],
    ['crossed, latest nearer', [0.25, -0.4], { kind: 'fine-tune', learned: 0.65 }],
    ['crossed, previous nearer', [-0.6, 0.3], { kind: 'go-back', learned: 0.9, to: 0.3 }],
    ['crossed by more than a notch', [-0.5, 1.0], { kind: 'adjust', advice: KSW.flashAdvice(-0.5) }],
    ['a tenths flash never bounces', [-0.6, 0.3, 0.1], { kind: 'adjust', advice: KSW.flashAdvice(-0.6, false, 0.1) }],
  ];
  for (const [name, args, plan] of cases) {
    const result = KSW.flashPlan(...args);
    if ('learned' in plan) {
      near(result.learned, plan.learned, 1e-12, name);
      result.learned = plan.learned;
    }
    assert.deepEqual(result, plan, name);
  }
  assert.equal(KSW.flashPlan(-0.5, 1.0).advice.text, 'Decrease flash by 0.5 stops');
});

test('a flash whose notch is unknown is learned from the readings', () => {
  // The operator follows the advice on a flash that moves in notches of about
  // 0.9 stop; the plan learns the notch from the bounce and uses it.
  const readings = [1.4, 0.3, -0.6, 0.3];
  const kinds = [];
  let step;
  let previous;
  for (const stops of readings) {
    const plan = KSW.flashPlan(stops, previous, step);
    kinds.push(plan.kind);
    if (plan.learned) step = plan.learned;
    previous = stops;
  }
  assert.deepEqual(kinds, ['adjust', 'adjust', 'go-back', 'fine-tune']);
  near(step, 0.9, 1e-12, 'learned notch');
  assert.equal(KSW.flashPlan(1.4, undefined, step).advice.text, 'Increase flash by 2 notches (1.8 stops)');
});

test('a third-stop flash is advised in notches until done', () => {
  const step = KSW.flashStepStops('third');
  const first = KSW.flashPlan(0.7, undefined, step);
  assert.equal(first.advice.text, 'Increase flash by 2 notches (⅔ stop)');
  assert.deepEqual(KSW.flashPlan(0.05, 0.7, step), { kind: 'done' });
});

test('exposureStep picks the camera setting that best delivers the change', () => {
  const opts = {
    iso: [
      { value: 0, label: 'Auto' },
      { value: 72, label: 'ISO 100' },
      { value: 75, label: 'ISO 125' },
      { value: 77, label: 'ISO 160' },
      { value: 80, label: 'ISO 200' },
    ],
    isoCurrent: 72,
    aperture: [
      { value: 48, label: 'f/5.6' },
      { value: 56, label: 'f/8' },
    ],
    apertureCurrent: 48,
  };
  const iso = (to, toLabel, stops) => ({ setting: 'iso', from: 72, to, fromLabel: 'ISO 100', toLabel, stops });
  const aperture = (to, toLabel, stops) => ({ setting: 'aperture', from: 48, to, fromLabel: 'f/5.6', toLabel, stops });
  const cases = [
    ['two thirds up on ISO', 0.6, 'iso', opts, iso(77, 'ISO 160', 2 / 3)],
    ['clamped to 3 stops', 5, 'iso', opts, iso(80, 'ISO 200', 1)],
    ['ISO at its lowest: aperture closes', -1, 'iso', opts, aperture(56, 'f/8', -1)],
    ['aperture preferred, wide open: ISO rises', 1, 'aperture', opts, iso(80, 'ISO 200', 1)],
    ['aperture preferred, closing', -1, 'aperture', opts, aperture(56, 'f/8', -1)],
    ['too small to move', 0.05, 'iso', opts, null],
    ['ISO on Auto is skipped', 1, 'iso', { ...opts, isoCurrent: 0 }, null],
    ['ISO on Auto, aperture can close', -1, 'iso', { ...opts, isoCurrent: 0 }, aperture(56, 'f/8', -1)],
    ['current code not offered', 1, 'iso', { ...opts, isoCurrent: 73 }, null],
    ['no lists', 1, 'iso', {}, null],
    ['no label: the code as text', 0.6, 'iso', { iso: [{ value: 72, label: 'ISO 100' }, { value: 77, label: '' }], isoCurrent: 72 }, iso(77, '77', 2 / 3)],
  ];
  for (const [name, stops, lever, options, change] of cases) {
    const result = KSW.exposureStep(stops, lever, options);
    if (change === null) assert.equal(result, null, name);
    else {
      near(result.stops, change.stops, 1e-12, name);
      assert.deepEqual({ ...result, stops: change.stops }, change, name);
    }
  }
});

test('exposureStep keeps the current code on a tie', () => {
  const opts = { iso: [{ value: 72, label: 'ISO 100' }, { value: 76, label: 'ISO 140' }], isoCurrent: 72 };
  assert.equal(KSW.exposureStep(0.25, 'iso', opts), null);
});

test('clickPatchSize averages at least 1 % of the short side', () => {
  const cases = [
    [[3, 6000, 4000], 40],
    [[10, 800, 600], 10],
    [[undefined, 50, 50], 1],
    [[0, 120, 300], 1],
  ];
  for (const [args, side] of cases) assert.equal(KSW.clickPatchSize(...args), side, JSON.stringify(args));
});

test('patchStats', () => {
  const grey100and200 = new Uint8ClampedArray([100, 100, 100, 255, 200, 200, 200, 0]);
  assertCloseRecord(
    KSW.patchStats(grey100and200),
    { r: 150, g: 150, b: 150, clipped: false, area: 2, luma: 150, relStd: 50 / 150 },
    1e-9,
    'two greys',
  );
  const mixed = KSW.patchStats(new Uint8Array([10, 20, 31, 0, 249, 0, 0, 0, 1, 2, 3, 0]));
  near(mixed.r, 260 / 3, 1e-12, 'unrounded r');
  near(mixed.b, 34 / 3, 1e-12, 'unrounded b');
  assert.equal(mixed.clipped, false);

  const clipCases = [
    [[250, 0, 0, 0], undefined, true],
    [[0, 0, 250, 0], 0, true],
    [[0, 0, 249, 255], undefined, false],
    [[0, 250, 0, 0], 251, false],
    [[0, 0, 0, 250], undefined, false],
  ];
  for (const [pixel, clip, clipped] of clipCases) {
    assert.equal(KSW.patchStats(pixel, clip).clipped, clipped, `${pixel} clip ${clip}`);
  }
  assert.equal(KSW.patchStats(new Uint8Array(8)).relStd, 1, 'black');
  assert.equal(KSW.patchStats(new Uint8Array(0)), null);
  assert.equal(KSW.patchStats(undefined), null);
});

// Channel level whose linear value is `linear`, so a grey patch can be made
// for a given linear luminance.
function greyLevel(linear) {
  const c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * Math.pow(linear, 1 / 2.4) - 0.055;
  return 255 * c;
}

function patch(linear, { luma = 120, relStd = 0.02 } = {}) {
  const level = greyLevel(linear);
  return { r: level, g: level, b: level, luma, relStd };
}

test('lockReference and refreshReference', () => {
  const first = patch(0.2, { relStd: 0.03 });
  const ref = KSW.lockReference(first, KS);
  near(ref.linear, 0.2, 1e-6, 'linear');
  assert.deepEqual({ ...ref, linear: 0.2 }, { linear: 0.2, luma: 120, relStd: 0.03, stopsSinceLock: 0 });

  const moved = { ...ref, stopsSinceLock: 1 };
  const flatter = KSW.refreshReference(moved, patch(0.4, { luma: 160, relStd: 0.02 }), KS);
  assert.deepEqual([flatter.luma, flatter.relStd, flatter.stopsSinceLock], [160, 0.02, 0]);
  near(flatter.linear, 0.4, 1e-6, 'refreshed linear');
  const noisier = KSW.refreshReference(ref, patch(0.2, { relStd: 0.05 }), KS);
  assert.equal(noisier.relStd, 0.03);
});

test('cardStillThere', () => {
  const ref = { linear: 0.2, luma: 120, relStd: 0.02, stopsSinceLock: 0 };
  const away = 'it is 0.8 stops away from where the card should be';
  const cases = [
    ['the same card', ref, patch(0.2), { ok: true }],
    ['0.8 stops brighter', ref, patch(0.2 * 2 ** 0.8), { ok: false, why: away }],
    ['0.8 stops darker', ref, patch(0.2 / 2 ** 0.8), { ok: false, why: away }],
    ['0.7 stops brighter', ref, patch(0.2 * 2 ** 0.7), { ok: true }],
    ['twice as bright after one stop more', { ...ref, stopsSinceLock: 1 }, patch(0.4, { luma: 160 }), { ok: true }],
    ['unchanged after one stop more', { ...ref, stopsSinceLock: 1 }, patch(0.2), { ok: false, why: 'it is 1.0 stops away from where the card should be' }],
    ['a stop more, but the new frame is in the shoulder', { ...ref, stopsSinceLock: 1 }, patch(0.2, { luma: 216 }), { ok: true }],
    ['a stop more, but the reference was in the toe', { ...ref, luma: 39, stopsSinceLock: 1 }, patch(0.2), { ok: true }],
    ['two stops more is not predicted', { ...ref, stopsSinceLock: 2 }, patch(0.2), { ok: true }],
    ['an unrecorded change: only uniformity', { ...ref, stopsSinceLock: null }, patch(0.05), { ok: true }],
    ['textured', ref, patch(0.2, { relStd: 0.07 }), { ok: false, why: 'it is no longer an even patch' }],
    ['texture at the floor', { ...ref, relStd: 0.01 }, patch(0.2, { relStd: 0.05 }), { ok: true }],
    ['black', ref, { r: 0, g: 0, b: 0, luma: 0, relStd: 1 }, { ok: false, why: 'the area is black' }],
  ];
  for (const [name, reference, stats, verdict] of cases) {
    assert.deepEqual(KSW.cardStillThere(reference, stats, KS), verdict, name);
  }
});

test('mapRegionToLive treats another aspect as a centred crop', () => {
  const whole = { fx0: 0, fy0: 0, fx1: 1, fy1: 1 };
  const cases = [
    ['4:3 photo on 3:2 live view', whole, 4 / 3, 3 / 2, { fx0: 1 / 18, fy0: 0, fx1: 17 / 18, fy1: 1 }],
    ['3:2 photo on 4:3 live view', whole, 3 / 2, 4 / 3, { fx0: 0, fy0: 1 / 18, fx1: 1, fy1: 17 / 18 }],
    ['equal aspects', { fx0: 0.2, fy0: 0.3, fx1: 0.4, fy1: 0.5 }, 1.5, 1.5, { fx0: 0.2, fy0: 0.3, fx1: 0.4, fy1: 0.5 }],
    ['a centre patch on a strip', { fx0: 0.5, fy0: 0.25, fx1: 0.5, fy1: 0.75 }, 4 / 3, 3 / 2, { fx0: 0.5, fy0: 0.25, fx1: 0.5, fy1: 0.75 }],
  ];
  for (const [name, region, photo, live, mapped] of cases) {
    assertCloseRecord(KSW.mapRegionToLive(region, photo, live), mapped, 1e-12, name);
  }
});

test('camera checks', () => {
  const lost = { connected: false, model: '', message: '', supported: true };
  const gone = [
    [lost, true],
    [{ connected: false, supported: true }, true],
    [{ ...lost, message: 'The camera thread is not responding.' }, false],
    [{ ...lost, supported: false }, false],
    [{ ...lost, connected: true }, false],
    [undefined, false],
  ];
  for (const [status, isGone] of gone) assert.equal(KSW.cameraGone(status), isGone, JSON.stringify(status));

  const phases = [
    ['ready', true],
    ['finished', true],
    ['running', false],
  ];
  for (const [phase, allowed] of phases) assert.equal(KSW.cameraChecksAllowed(phase), allowed, phase);
});
