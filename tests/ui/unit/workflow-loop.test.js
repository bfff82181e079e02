'use strict';

// The white-balance decisions driven the way the guided run drives them,
// against a simulated body: each frame's residual comes from a scene function
// of the setting it was shot on.

const test = require('node:test');
const assert = require('node:assert/strict');
const KS = require('../../../ui/color.js');
const KSW = require('../../../ui/workflow.js');
const { buildExifJpeg, shotInfo, processingInfo } = require('./fixtures/exif-jpeg.js');

const { canon } = KS.CAMERA_PROFILES;
const TARGET = 5600;
const mired = (kelvin) => 1e6 / kelvin;

// The frame's WbAnalysis as the colour science would report it: the residual
// lands on the profile's grid around the target.
function shoot(setting, scene, profile) {
  const cast = scene(setting);
  const kelvin = KS.snapKelvin(profile, mired(mired(TARGET) + cast.mired));
  const tintUnits = KS.snapUnits(Math.abs(cast.gm), profile.gm.increment, profile.gm.max).value;
  const dir = cast.gm > 0 ? 'G' : 'M';
  const wb = { kelvin, targetKelvin: TARGET, tint: { steps: tintUnits, dir, label: `${dir}${tintUnits}`, saturated: false } };
  const reading = {
    kelvin: setting.kelvin,
    gm: setting.gm,
    residualMired: mired(kelvin) - mired(TARGET),
    residualGm: KSW.signedGm(wb.tint),
  };
  const rel = 0.002 + 0.002 * Math.abs(reading.residualMired) + 0.003 * Math.abs(reading.residualGm);
  return { wb, reading, rel };
}

function nextRecommendation(wb, setting, previous, reading, profile) {
  const rec = KSW.composeOntoBase(wb, setting, profile, KS);
  const kelvinStep = KSW.wbSecant(previous, reading, profile, KS);
  const tintStep = KSW.wbTintSecant(previous, reading, profile, KS);
  return {
    rec: { ...rec, kelvin: kelvinStep ? kelvinStep.kelvin : rec.kelvin, gm: tintStep ? tintStep.gm : rec.gm },
    bracketed: Boolean(kelvinStep && kelvinStep.bracketed),
    tintBracketed: Boolean(tintStep && tintStep.bracketed),
  };
}

function runLoop({ profile = canon, start, scene, maxRetests = 4 }) {
  const actions = [];
  const readings = [];
  let setting = start;
  let previous = null;
  let prevRel;
  for (let retestsDone = 0; ; retestsDone += 1) {
    const { wb, reading, rel } = shoot(setting, scene, profile);
    readings.push(reading);
    if (KSW.wbNotResponding(previous, reading)) {
      actions.push('not-responding');
      break;
    }
    const next = nextRecommendation(wb, setting, previous, reading, profile);
    const action = KSW.wbNextAction({
      usable: true,
      base: setting,
      rel,
      prevRel,
      retestsDone,
      maxRetests,
      gmStep: KSW.wbTintTolerance(profile),
      miredTol: KSW.wbMiredTolerance(profile, setting.kelvin, KS),
      ...next,
    });
    actions.push(action);
    if (action !== 'apply') break;
    previous = reading;
    prevRel = rel;
    setting = { kelvin: next.rec.kelvin, gm: next.rec.gm };
  }
  return { actions, setting, readings };
}

// Card neutral at `neutral` K and G/M `neutralGm`; the body removes
// `response` mireds of cast per mired moved, and the tint reads `tintScale`
// times the real one (an estimated step size out by that factor).
function scene({ neutral, response = 1, neutralGm = 0, tintScale = 1 }) {
  return (setting) => ({
    mired: response * (mired(neutral) - mired(setting.kelvin)),
    gm: tintScale * (neutralGm - setting.gm),
  });
}

test('a body with the textbook response converges after one correction', () => {
  const run = runLoop({ start: { kelvin: 5600, gm: 0 }, scene: scene({ neutral: 5200 }) });
  assert.deepEqual(run.actions, ['apply', 'converged']);
  assert.deepEqual(run.setting, { kelvin: 5200, gm: 0 });
});

test('an over-responding body is caught by the bracketing step, and its response learned', () => {
  const body = scene({ neutral: 5400, response: 1.6 });
  const run = runLoop({ start: { kelvin: 5600, gm: 0 }, scene: body });
  assert.deepEqual(run.actions, ['apply', 'apply', 'converged']);
  assert.deepEqual(run.readings.map((r) => r.kelvin), [5600, 5300, 5400]);

  const gain = KSW.observedKelvinGain(run.readings[0], run.readings[1]);
  assert.ok(Math.abs(gain - 1.6) < 0.05, `learned ${gain}`);
  const learned = runLoop({ profile: { ...canon, kelvinGain: gain }, start: { kelvin: 5600, gm: 0 }, scene: body });
  assert.deepEqual(learned.actions, ['apply', 'converged']);
  assert.equal(learned.setting.kelvin, 5400);
});

test('an overshooting tint estimate is bracketed onto the setting in between', () => {
  const run = runLoop({ start: { kelvin: 5600, gm: 0 }, scene: scene({ neutral: 5600, neutralGm: 2, tintScale: 2 }) });
  assert.deepEqual(run.readings.map((r) => r.gm), [0, 4, 2]);
  assert.deepEqual(run.actions, ['apply', 'apply', 'converged']);
});

test('a correction that makes the cast grow is divergence, not a reason to retry', () => {
  const run = runLoop({ start: { kelvin: 5600, gm: 0 }, scene: scene({ neutral: 5200, response: -1 }) });
  assert.deepEqual(run.actions, ['apply', 'diverging']);
});

test('a body that shoots the same photo whatever it is told is found out', () => {
  const unchanging = () => ({ mired: -21.24, gm: 0 });
  const run = runLoop({ start: { kelvin: 7200, gm: 0 }, scene: unchanging });
  assert.deepEqual(run.actions, ['apply', 'not-responding']);
  assert.ok(run.setting.kelvin >= 8500, `moved to ${run.setting.kelvin}`);
});

test('a body that keeps creeping gives up at the retest limit', () => {
  const run = runLoop({ start: { kelvin: 5600, gm: 0 }, scene: scene({ neutral: 5200, response: 0.3 }), maxRetests: 1 });
  assert.deepEqual(run.actions, ['apply', 'give-up']);
});

test('without colour temperature the loop runs on the A/B shift and the photo confirms it', () => {
  const axis = KSW.shiftAxisProfile(canon);
  const neutralAtA3 = scene({ neutral: KSW.axisKelvinFromAb(3, canon) });
  const run = runLoop({ profile: axis, start: { kelvin: KSW.axisKelvinFromAb(0, canon), gm: 0 }, scene: neutralAtA3 });
  assert.deepEqual(run.actions, ['apply', 'converged']);
  const ab = KSW.abFromAxisKelvin(run.setting.kelvin, canon);
  assert.equal(KSW.abLabel(ab), 'A3');

  const expected = { axis: 'shift', kelvin: run.setting.kelvin, ab, gm: run.setting.gm };
  const photo = (mode, shiftAb) =>
    KSW.parseCanonShotWb(
      buildExifJpeg({ shotInfo: shotInfo({ mode }), processingInfo: processingInfo({ kelvin: 0, shiftAb, shiftGm: 0 }) }),
    );
  assert.equal(KSW.wbShotMismatch(expected, photo(6, 3)), null);
  assert.equal(KSW.wbShotMismatch(expected, photo(6, 0)).problem, 'not-applied');
  assert.equal(KSW.wbShotMismatch(expected, photo(0, 3)).problem, 'auto');
});
