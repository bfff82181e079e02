'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const KS = require('../../../ui/color.js');

function near(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} not within ${tolerance} of ${expected}`);
}

test('the module publishes exactly its documented members', () => {
  assert.deepEqual(Object.keys(KS).sort(), [
    'CAMERA_PROFILES', 'CLIP_LEVEL', 'CRUSH_LEVEL', 'DUV_PER_CANON_STEP', 'EXPOSURE_TARGETS',
    'MIDDLE_GREY_LINEAR', 'TARGET_KELVIN', 'WB_TARGETS', 'analyzeExposure', 'analyzeWhiteBalance',
    'calibrateDuvPerUnit', 'cctFromXy', 'duvFromXy', 'exposureQuality', 'linearToSrgb255', 'linearToXYZ',
    'luminanceLinear', 'neutralityScore', 'rgbToXy', 'sampleArea', 'sampleQuality', 'sampleRect',
    'snapKelvin', 'snapUnits', 'srgbToLinear', 'targetFromReflectance',
  ]);
  assert.equal(KS.CLIP_LEVEL, 250);
  assert.equal(KS.CRUSH_LEVEL, 6);
  assert.equal(KS.TARGET_KELVIN, 5600);
  assert.equal(KS.DUV_PER_CANON_STEP, 0.0018);
});

test('shared tables cannot be changed by a caller', () => {
  for (const table of [KS, KS.CAMERA_PROFILES, KS.CAMERA_PROFILES.nikon.gm, KS.CAMERA_PROFILES.sony.ab,
    KS.WB_TARGETS.flash, KS.EXPOSURE_TARGETS.white90]) {
    assert.ok(Object.isFrozen(table));
  }
  assert.throws(() => { KS.CAMERA_PROFILES.canon.gm.duvPerUnit = 1; }, TypeError);
  assert.equal(KS.CAMERA_PROFILES.canon.gm.duvPerUnit, 0.0018);
});

test('camera profiles carry each brand\'s grids', () => {
  assert.deepEqual(KS.CAMERA_PROFILES, {
    canon: {
      label: 'Canon', shiftName: 'WB Shift', kelvin: { min: 2500, max: 10000, step: 100 },
      gm: { max: 9, increment: 1, duvPerUnit: 0.0018, estimated: true }, ab: { max: 9, increment: 1, miredPerUnit: 5 },
    },
    nikon: {
      label: 'Nikon', shiftName: 'WB fine-tuning', kelvin: { min: 2500, max: 10000, miredStep: 1 },
      gm: { max: 6, increment: 0.25, duvPerUnit: 0.0018, estimated: true }, ab: { max: 6, increment: 0.5, miredPerUnit: 5 },
    },
    sony: {
      label: 'Sony', shiftName: 'Colour Filter', kelvin: { min: 2500, max: 9900, step: 100 },
      gm: { max: 7, increment: 0.25, duvPerUnit: 0.0018, estimated: true },
      ab: { max: 7, increment: 0.5, miredPerUnit: 5, assumed: true },
    },
  });
  assert.deepEqual(KS.WB_TARGETS, {
    flash: { kelvin: 5600, label: 'Flash / strobe' },
    daylight: { kelvin: 5500, label: 'Daylight' },
    led: { kelvin: 5000, label: 'LED panel' },
    tungsten: { kelvin: 3200, label: 'Tungsten' },
  });
});

test('sRGB decoding follows both segments of the standard curve', () => {
  const cases = [[0, 0], [10, 10 / 255 / 12.92], [255, 1], [128, 0.21586050011389926]];
  for (const [code, linear] of cases) near(KS.srgbToLinear(code), linear, 1e-12, `srgbToLinear(${code})`);
});

test('every 8-bit level survives decoding and re-encoding', () => {
  for (let code = 0; code <= 255; code++) assert.equal(KS.linearToSrgb255(KS.srgbToLinear(code)), code);
});

test('linearToSrgb255 encodes exactly and clamps', () => {
  const cases = [[0, 0], [0.18, 118], [1, 255], [1.5, 255], [-0.2, 0]];
  for (const [linear, code] of cases) assert.equal(KS.linearToSrgb255(linear), code, `linear ${linear}`);
});

test('rgbToXy gives the matrix white for any grey and D65 for black', () => {
  const grey = KS.rgbToXy(128, 128, 128);
  near(grey.x, 0.3127266, 5e-8, 'x');
  near(grey.y, 0.3290232, 5e-8, 'y');
  assert.deepEqual(KS.rgbToXy(0, 0, 0), { x: 0.3127, y: 0.329, X: 0, Y: 0, Z: 0 });
  const { X, Y, Z } = KS.linearToXYZ(1, 1, 1);
  near(X, 0.95047, 1e-6, 'X');
  near(Y, 1, 1e-6, 'Y');
  near(Z, 1.08883, 1e-6, 'Z');
});

test('duvFromXy is positive above the locus and negative below it', () => {
  const white = KS.rgbToXy(128, 128, 128);
  const T = KS.cctFromXy(white.x, white.y);
  near(T, 6503.46, 0.01, 'grey CCT');
  near(KS.duvFromXy(white.x, white.y, T), 0.0032648, 1e-7, 'grey Duv');
  const green = KS.rgbToXy(120, 140, 120);
  const magenta = KS.rgbToXy(140, 120, 140);
  assert.ok(KS.duvFromXy(green.x, green.y, KS.cctFromXy(green.x, green.y)) > 0);
  assert.ok(KS.duvFromXy(magenta.x, magenta.y, KS.cctFromXy(magenta.x, magenta.y)) < 0);
});

test('snapKelvin clamps, then snaps to each brand\'s grid', () => {
  const cases = [
    ['canon', 2400, 2500], ['canon', 5650, 5700], ['canon', 5649.99, 5600], ['canon', 5550, 5600],
    ['canon', 10049, 10000], ['canon', 6250, 6300], ['canon', 2450, 2500],
    ['sony', 9949, 9900], ['sony', 9951, 9900], ['sony', 9850, 9900], ['sony', 2500, 2500],
    ['nikon', 3200, 3195], ['nikon', 5600, 5587], ['nikon', 2400, 2500], ['nikon', 12000, 10000],
    ['nikon', 2500, 2500], ['nikon', 10000, 10000],
  ];
  for (const [brand, k, expected] of cases) {
    assert.equal(KS.snapKelvin(KS.CAMERA_PROFILES[brand], k), expected, `${brand} ${k}`);
  }
});

test('snapUnits snaps to the increment and labels as the body shows it', () => {
  const cases = [
    [2.6, 1, 9, 3, '3'], [2.5, 1, 9, 3, '3'], [1.4, 0.25, 6, 1.5, '1.5'], [0.12, 0.25, 6, 0, '0'],
    [0.13, 0.25, 6, 0.25, '0.25'], [0.125, 0.25, 6, 0.25, '0.25'], [10, 1, 9, 9, '9'], [6.2, 0.25, 6, 6, '6'],
    [2.74, 0.5, 6, 2.5, '2.5'], [2.75, 0.5, 6, 3, '3'], [0.9, 0.3, 6, 0.8999999999999999, '0.9'],
    [-0.5, 1, 9, 0, '0'], [-3, 0.25, 6, 0, '0'],
  ];
  for (const [value, increment, max, snapped, label] of cases) {
    const units = KS.snapUnits(value, increment, max);
    assert.ok(Object.is(units.value, snapped), `snapUnits(${value}, ${increment}, ${max}).value = ${units.value}`);
    assert.equal(units.label, label);
  }
});

test('every equal-channel grey reads neutral on every brand', () => {
  const expectedKelvin = { canon: 5600, nikon: 5587, sony: 5600 };
  for (let level = 1; level <= 255; level++) {
    for (const brand of Object.keys(expectedKelvin)) {
      const wb = KS.analyzeWhiteBalance(level, level, level, 5600, brand);
      near(wb.cct, 6503.46, 0.01, `grey ${level} cct`);
      assert.equal(wb.kelvin, expectedKelvin[brand], `grey ${level} on ${brand}`);
      assert.equal(wb.tint.steps, 0);
      assert.equal(wb.tint.label, '0');
      assert.equal(wb.text, `Set Custom WB to: ${expectedKelvin[brand]}K, Tint 0`);
    }
  }
});

test('the reference grey has exactly zero tint', () => {
  const wb = KS.analyzeWhiteBalance(128, 128, 128);
  assert.equal(wb.duv, 0);
  assert.equal(wb.tint.dir, 'M');
});

test('a neutral grey recommends exactly the anchor', () => {
  for (const anchor of [3200, 2500, 10000, 5000]) {
    assert.equal(KS.analyzeWhiteBalance(200, 200, 200, anchor, 'canon').kelvin, anchor);
  }
});

test('analyzeWhiteBalance worked readings on Canon with the flash anchor', () => {
  const cases = [
    { rgb: [140, 128, 110], cct: 4933, kelvin: 4400, label: '0', raw: 0.17, saturated: false },
    { rgb: [120, 135, 120], cct: 6394, kelvin: 5500, label: 'M8', raw: 7.85, saturated: false },
    { rgb: [100, 140, 100], cct: 6263, kelvin: 5400, label: 'M9', raw: 20.6, saturated: true },
    { rgb: [130, 124, 130], cct: 6559, kelvin: 5600, label: 'G3', raw: 3.27, saturated: false },
  ];
  for (const { rgb, cct, kelvin, label, raw, saturated } of cases) {
    const wb = KS.analyzeWhiteBalance(...rgb, 5600, 'canon');
    near(wb.cct, cct, 1, `${rgb} cct`);
    assert.equal(wb.kelvin, kelvin, `${rgb} kelvin`);
    assert.equal(wb.tint.label, label, `${rgb} label`);
    near(wb.tint.raw, raw, 0.01, `${rgb} raw`);
    assert.equal(wb.tint.saturated, saturated);
    assert.equal(wb.text, `Set Custom WB to: ${kelvin}K, Tint ${label}`);
  }
  near(KS.analyzeWhiteBalance(120, 135, 120).duv, 0.0141, 0.00005, 'green duv');
});

test('a green cast is dialled toward magenta and a magenta cast toward green', () => {
  const greenCast = KS.analyzeWhiteBalance(120, 135, 120);
  const magentaCast = KS.analyzeWhiteBalance(135, 120, 135);
  assert.deepEqual([greenCast.tint.dir, greenCast.duv > 0], ['M', true]);
  assert.deepEqual([magentaCast.tint.dir, magentaCast.duv < 0], ['G', true]);
  assert.equal(magentaCast.tint.label[0], 'G');
});

test('fractional grids label tints with their own decimals', () => {
  const cases = [
    ['nikon', [126, 129, 126], 'M1.5', 1.5], ['nikon', [125, 130, 125], 'M2.75', 2.75],
    ['sony', [128, 130, 128], 'M1', 1], ['canon', [125, 130, 125], 'M3', 3],
  ];
  for (const [brand, rgb, label, steps] of cases) {
    const { tint } = KS.analyzeWhiteBalance(...rgb, 5600, brand);
    assert.deepEqual([tint.label, tint.steps], [label, steps], `${brand} ${rgb}`);
  }
  assert.equal(KS.analyzeWhiteBalance(120, 135, 120, 5600, 'nikon').tint.saturated, true);
});

test('notes name the brand\'s shift grid', () => {
  const saturated = KS.analyzeWhiteBalance(100, 140, 100, 5600, 'canon');
  assert.equal(saturated.saturatedNote, 'Tint correction exceeds this body\'s WB Shift range (max 9). ' +
    'Re-shoot under more neutral light, or expect a residual cast.');
  const sony = KS.analyzeWhiteBalance(100, 140, 100, 5600, 'sony');
  assert.equal(sony.saturatedNote, 'Tint correction exceeds this body\'s Colour Filter range (max 7). ' +
    'Re-shoot under more neutral light, or expect a residual cast.');
  const neutral = KS.analyzeWhiteBalance(128, 128, 128, 5600, 'nikon');
  assert.equal(neutral.saturatedNote, '');
  assert.equal(neutral.shiftNote, 'Set WB fine-tuning B/A to 0 — the Kelvin value already carries the ' +
    'amber/blue correction. Only the G/M axis should be dialled.');
});

test('saturation starts only beyond half a step past the grid', () => {
  const profile = { ...KS.CAMERA_PROFILES.canon, gm: { ...KS.CAMERA_PROFILES.canon.gm } };
  const duvAt = (units) => KS.analyzeWhiteBalance(120, 135, 120, 5600, profile).duv / units;
  profile.gm.duvPerUnit = duvAt(9.5);
  assert.equal(KS.analyzeWhiteBalance(120, 135, 120, 5600, profile).tint.saturated, false);
  profile.gm.duvPerUnit = duvAt(9.51);
  assert.equal(KS.analyzeWhiteBalance(120, 135, 120, 5600, profile).tint.saturated, true);
});

test('a calibrated profile record is used as given', () => {
  const calibrated = {
    ...KS.CAMERA_PROFILES.canon,
    gm: { ...KS.CAMERA_PROFILES.canon.gm, duvPerUnit: 0.0036, estimated: false },
  };
  const wb = KS.analyzeWhiteBalance(120, 135, 120, 5600, calibrated);
  assert.equal(wb.profile, calibrated);
  assert.equal(wb.tint.label, 'M4');
  assert.equal(wb.tint.estimated, false);
});

test('fallbacks for anchors and brand keys', () => {
  const cases = [
    { args: [], target: 5600, label: 'Canon' },
    { args: [0, 'canon'], target: 5600, label: 'Canon' },
    { args: [-3200, 'sony'], target: 5600, label: 'Sony' },
    { args: [NaN], target: 5600, label: 'Canon' },
    { args: ['3200'], target: 5600, label: 'Canon' },
    { args: [1000], target: 2000, label: 'Canon' },
    { args: [20000], target: 15000, label: 'Canon' },
    { args: [5600, 'leica'], target: 5600, label: 'Canon' },
    { args: [5600, 'toString'], target: 5600, label: 'Canon' },
    { args: [5600, null], target: 5600, label: 'Canon' },
    { args: [5600, 'nikon'], target: 5600, label: 'Nikon' },
  ];
  for (const { args, target, label } of cases) {
    const wb = KS.analyzeWhiteBalance(128, 128, 128, ...args);
    assert.equal(wb.targetKelvin, target, `args ${String(args)}`);
    assert.equal(wb.profile.label, label, `args ${String(args)}`);
  }
});

test('black falls back to D65 and still recommends the anchor', () => {
  const wb = KS.analyzeWhiteBalance(0, 0, 0);
  near(wb.cct, 6505.1, 0.05, 'black cct');
  assert.equal(wb.kelvin, 5600);
  assert.equal(wb.tint.label, '0');
});

test('a cool sample against a very high anchor asks for the top of the dial', () => {
  for (const brand of ['canon', 'nikon', 'sony']) {
    const wb = KS.analyzeWhiteBalance(150, 180, 255, 15000, brand);
    assert.ok(wb.cct > 15000);
    assert.equal(wb.kelvin, KS.CAMERA_PROFILES[brand].kelvin.max, brand);
  }
});
