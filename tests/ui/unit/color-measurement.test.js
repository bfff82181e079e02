'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const KS = require('../../../ui/color.js');

const GREY = { r: 128, g: 128, b: 128 };
const GREENER = { r: 122, g: 132, b: 122 };

test('calibration from two clean frames measures Duv per unit', () => {
  const result = KS.calibrateDuvPerUnit(GREY, GREENER, 6, 'G');
  assert.equal(result.ok, true);
  assert.equal(result.message, 'Measured 0.00159 Duv per unit (0.88× the default).');
  assert.ok(Math.abs(result.delta - 0.00954) < 0.00001);
  assert.equal(result.duvPerUnit, result.delta / 6);
  assert.deepEqual([result.units, result.dir], [6, 'G']);
  assert.ok(result.evDrift >= 0 && result.evDrift < 0.5);
});

test('calibration toward magenta accepts frames that moved magenta', () => {
  const result = KS.calibrateDuvPerUnit(GREENER, GREY, 6, 'M');
  assert.equal(result.ok, true);
  assert.ok(result.delta < 0);
  assert.ok(result.duvPerUnit > 0);
});

test('calibration refusals', () => {
  const wrongWay = (moved, dir) => `The tint moved toward ${moved} but ${dir} was dialled in. ` +
    'Check which direction you shifted, and that the two frames are the right way round.';
  const cases = [
    { args: [GREY, GREENER, 0, 'G'], message: 'Enter how many units you dialled in.' },
    { args: [GREY, GREENER, -6, 'G'], message: 'Enter how many units you dialled in.' },
    { args: [GREY, GREENER, '6', 'G'], message: 'Enter how many units you dialled in.' },
    { args: [GREY, GREENER, NaN, 'G'], message: 'Enter how many units you dialled in.' },
    { args: [GREY, GREENER, undefined, 'G'], message: 'Enter how many units you dialled in.' },
    { args: [GREY, GREENER, 6, 'M'], message: wrongWay('green', 'M') },
    { args: [GREENER, GREY, 6, 'G'], message: wrongWay('magenta', 'G') },
    { args: [GREY, GREENER, 6, 'g'], message: wrongWay('green', 'g') },
    {
      args: [GREY, GREY, 6, 'G'],
      message: 'The difference between the two frames is within the noise floor. ' +
        'Dial in a larger shift (use the maximum the body allows) and try again.',
    },
    {
      args: [GREY, { r: 180, g: 180, b: 180 }, 6, 'G'],
      message: 'Brightness changed by 1.1 stops between the two frames. ' +
        'Keep the light, exposure and card position identical — only the WB shift may change.',
    },
    {
      args: [GREY, { r: 127, g: 129, b: 127 }, 7, 'G'],
      message: 'Result (0.00027 per unit) is outside the plausible range. Check the shift amount you entered and re-shoot.',
    },
    {
      args: [{ r: 255, g: 128, b: 3 }, GREY, 6, 'G'],
      message: 'The first sample is unusable — Sample is clipped (too bright). Both frames must be cleanly exposed.',
    },
    {
      args: [GREY, { r: 5, g: 4, b: 6 }, 6, 'G'],
      message: 'The second sample is unusable — Sample is crushed (too dark). Both frames must be cleanly exposed.',
    },
  ];
  for (const { args, message } of cases) {
    assert.deepEqual(KS.calibrateDuvPerUnit(...args), { ok: false, message }, message);
  }
});

test('calibration just inside the plausible range passes', () => {
  const result = KS.calibrateDuvPerUnit(GREY, { r: 127, g: 129, b: 127 }, 6, 'G');
  assert.equal(result.ok, true);
  assert.equal(result.message, 'Measured 0.00032 Duv per unit (0.18× the default).');
});

test('neutralityScore grades imbalance and tint', () => {
  const cases = [
    [[128, 128, 128], 'Good', 0], [[130, 128, 124], 'Good', 0.047], [[120, 135, 120], 'OK', 0.12],
    [[140, 128, 110], 'Bad', 0.238], [[0, 0, 0], 'Bad', 1], [[100, 140, 100], 'Bad', 0.353],
  ];
  for (const [rgb, score, rel] of cases) {
    const reading = KS.neutralityScore(...rgb);
    assert.equal(reading.score, score, `${rgb}`);
    assert.ok(Math.abs(reading.rel - rel) < 0.001, `${rgb} rel ${reading.rel}`);
    assert.ok(reading.duv >= 0);
  }
  assert.ok(Math.abs(KS.neutralityScore(120, 135, 120).duv - 0.0141) < 0.00005);
});

test('sampleQuality judges signal and neutrality, in order', () => {
  const colourful = 'Sample is too colourful.';
  const cases = [
    [[120, 135, 120], []],
    [[128, 128, 128], []],
    [[140, 128, 110], [colourful]],
    [[250, 240, 230], ['Sample is clipped (too bright).']],
    [[249, 240, 230], []],
    [[6, 6, 6], ['Sample is crushed (too dark).']],
    [[7, 7, 7], []],
    [[255, 200, 100], ['Sample is clipped (too bright).', colourful]],
    [[233, 200, 233], ['Sample is not neutral.']],
    [[200, 229, 200], []],
  ];
  for (const [rgb, warnings] of cases) {
    const expected = { ok: warnings.length === 0, message: warnings.length ? 'Try sampling a more neutral area.' : '', warnings };
    assert.deepEqual(KS.sampleQuality(...rgb), expected, `${rgb}`);
  }
});

test('exposureQuality judges signal only', () => {
  const cases = [
    [[140, 128, 110], []],
    [[200, 60, 40], []],
    [[250, 10, 10], ['Sample is clipped (too bright).']],
    [[6, 2, 0], ['Sample is crushed (too dark).']],
  ];
  for (const [rgb, warnings] of cases) {
    const expected = { ok: warnings.length === 0, message: warnings.length ? 'Re-shoot with the sample properly exposed.' : '', warnings };
    assert.deepEqual(KS.exposureQuality(...rgb), expected, `${rgb}`);
  }
});

test('targetFromReflectance clamps the percentage', () => {
  const cases = [[0, 0.01], [90, 0.9], [150, 1], [18, 0.18], [-5, 0.01]];
  for (const [pct, linear] of cases) assert.equal(KS.targetFromReflectance(pct), linear, `${pct}%`);
  assert.deepEqual(KS.EXPOSURE_TARGETS, {
    grey18: { linear: 0.18, label: '18% grey card' },
    skin: { linear: 0.29, label: 'Skin tone' },
    white90: { linear: 0.9, label: '90% white card' },
    paper: { linear: 0.88, label: 'White printer paper' },
  });
  assert.equal(KS.MIDDLE_GREY_LINEAR, 0.18);
});

test('analyzeExposure advises in tenths of a stop', () => {
  const cases = [
    [[118, 118, 118], 0.18, 0, 'Exposure is on target.'],
    [[128, 128, 128], 0.18, -0.3, 'Decrease flash by 0.3 stops'],
    [[60, 60, 60], 0.18, 2, 'Increase flash by 2.0 stops'],
    [[7, 7, 7], 0.18, 6.4, 'Increase flash by 6.4 stops'],
    [[255, 255, 255], 0.18, -2.5, 'Decrease flash by 2.5 stops — highlights are clipped.'],
    [[200, 200, 200], 0.9, 0.6, 'Increase flash by 0.6 stops'],
    [[118, 118, 118], KS.EXPOSURE_TARGETS.white90.linear, 2.3, 'Increase flash by 2.3 stops'],
  ];
  for (const [rgb, target, stops, text] of cases) {
    const exposure = KS.analyzeExposure(...rgb, target);
    assert.ok(Object.is(exposure.stops, stops), `${rgb} stops ${exposure.stops}`);
    assert.equal(exposure.text, text);
    assert.equal(exposure.unreliable, false);
    assert.equal(exposure.rawStops, Math.log2(target / exposure.Y));
  }
});

test('analyzeExposure reports the sample it measured', () => {
  const exposure = KS.analyzeExposure(118, 118, 118);
  assert.ok(Math.abs(exposure.Y - 0.1812) < 0.0001);
  assert.deepEqual(
    [exposure.target, exposure.luma255, exposure.clipped, exposure.crushed],
    [0.18, 118, false, false],
  );
});

test('analyzeExposure refuses numbers it cannot trust', () => {
  const tooDark = 'Sample too dark to measure. Add light and re-shoot.';
  const clipped = 'Sample is clipped — reading unusable. Reduce flash and re-shoot.';
  const cases = [
    [[6, 6, 6], 0.18, tooDark, { clipped: false, crushed: true }],
    [[0, 0, 0], 0.18, tooDark, { clipped: false, crushed: true }],
    [[255, 255, 255], 0.9, clipped, { clipped: true, crushed: false }],
    [[250, 120, 120], 0.88, clipped, { clipped: true, crushed: false }],
  ];
  for (const [rgb, target, text, flags] of cases) {
    const exposure = KS.analyzeExposure(...rgb, target);
    assert.deepEqual(
      { text: exposure.text, stops: exposure.stops, unreliable: exposure.unreliable, clipped: exposure.clipped, crushed: exposure.crushed },
      { text, stops: null, unreliable: true, ...flags },
      `${rgb} against ${target}`,
    );
    assert.equal('rawStops' in exposure, false);
  }
});

test('analyzeExposure falls back to middle grey for a missing or bad target', () => {
  for (const target of [undefined, 0, -0.5, NaN, '0.9', null]) {
    const exposure = KS.analyzeExposure(128, 128, 128, target);
    assert.equal(exposure.target, 0.18, `target ${String(target)}`);
    assert.equal(exposure.stops, -0.3);
  }
});

test('a clipped sample against a dim target is measured, noting the clipping when not under', () => {
  const onTarget = KS.luminanceLinear(250, 120, 120);
  const cases = [
    [[255, 240, 240], 0.5, 'Decrease flash by 0.8 stops — highlights are clipped.'],
    [[250, 120, 120], onTarget, 'Exposure is on target. — highlights are clipped.'],
    [[250, 120, 120], 0.5, 'Increase flash by 0.5 stops'],
  ];
  for (const [rgb, target, text] of cases) {
    const exposure = KS.analyzeExposure(...rgb, target);
    assert.deepEqual([exposure.unreliable, exposure.clipped, exposure.text], [false, true, text], `${rgb} against ${target}`);
  }
});
