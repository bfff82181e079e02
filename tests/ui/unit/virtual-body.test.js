'use strict';

// The simulated body's photos checked with the page's own modules: the shot
// check reads its EXIF, the colour maths reads its card.

const test = require('node:test');
const assert = require('node:assert/strict');
const KS = require('../../../ui/color.js');
const KSW = require('../../../ui/workflow.js');
const { runVirtualBody } = require('./fixtures/virtual-shots.js');

const { canon } = KS.CAMERA_PROFILES;
const mired = (kelvin) => 1e6 / kelvin;
// The card is centred and a fifth of the photo wide; square, so 4/15 of its height.
const CARD = { fx0: 0.42, fx1: 0.58, fy0: 0.5 - 0.08 * (4 / 3), fy1: 0.5 + 0.08 * (4 / 3) };
const CORNER = { fx0: 0.02, fx1: 0.3, fy0: 0.02, fy1: 0.3 };
// Flash only: an ambient light this far down adds nothing a reading can see.
const NO_AMBIENT = { level: -20 };

function near(actual, expected, eps, name) {
  assert.ok(Math.abs(actual - expected) <= eps, `${name}: ${actual} is not within ${eps} of ${expected}`);
}

function measure(picture, region) {
  const x0 = Math.round(region.fx0 * picture.width);
  const y0 = Math.round(region.fy0 * picture.height);
  const x1 = Math.round(region.fx1 * picture.width) - 1;
  const y1 = Math.round(region.fy1 * picture.height) - 1;
  const mean = KS.sampleRect(picture.canvas, x0, y0, x1, y1, picture.width, picture.height);
  const pixels = picture.canvas.getImageData(x0, y0, x1 - x0 + 1, y1 - y0 + 1).data;
  const stats = KSW.patchStats(pixels, KS.CLIP_LEVEL);
  return { ...mean, relStd: stats.relStd, luma: stats.luma, Y: KS.luminanceLinear(mean.r, mean.g, mean.b) };
}

function shots(scene, steps) {
  return runVirtualBody({ scene: { photoWidth: 960, ...scene }, steps });
}

test('a simulated photo\'s EXIF reads back as exactly what the body was set to', () => {
  const cases = [
    {
      name: 'Kelvin, shift and a third-stop ISO',
      steps: [{ set: 'colorTemperature', value: 4300 }, { shift: [-2, 3] }, { set: 'iso', value: 75 }],
      expected: { mode: 9, kelvin: 4300, shiftAb: -2, shiftGm: 3, iso: 125 },
    },
    {
      name: 'big-endian EXIF',
      scene: { exif: { byteOrder: 'MM' } },
      steps: [{ set: 'colorTemperature', value: 7100 }, { shift: [4, -9] }, { set: 'iso', value: 96 }],
      expected: { mode: 9, kelvin: 7100, shiftAb: 4, shiftGm: -9, iso: 800 },
    },
    {
      name: 'the Flash preset',
      steps: [{ set: 'whiteBalance', value: 5 }],
      expected: { mode: 5, kelvin: 6000, shiftAb: 0, shiftGm: 0, iso: 100 },
    },
    {
      name: 'Auto ISO records the speed it picked',
      steps: [{ set: 'iso', value: 0 }],
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 0, iso: 400 },
    },
    {
      name: 'a body that echoes Kelvin but shoots Custom',
      scene: { body: { kelvinSupport: 'shootsCustom', customKelvin: 4800 } },
      steps: [{ set: 'colorTemperature', value: 3000 }, { shift: [0, 2] }],
      expected: { mode: 6, kelvin: 4800, shiftAb: 0, shiftGm: 2, iso: 100 },
    },
    {
      name: 'a body that ignores white-balance writes',
      scene: { body: { ignoresWhiteBalance: true } },
      steps: [{ set: 'colorTemperature', value: 3200 }, { shift: [1, 1] }],
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 0, iso: 100 },
    },
    {
      name: 'no ProcessingInfo',
      scene: { exif: { processingInfo: false } },
      steps: [{ set: 'colorTemperature', value: 4300 }],
      expected: { mode: 9, kelvin: null, shiftAb: null, shiftGm: null, iso: 100 },
    },
    {
      name: 'a body that records the live-view ISO',
      scene: { exif: { isoFromLiveView: true } },
      steps: [{ set: 'iso', value: 112 }, { live: 'frame' }, { set: 'iso', value: 72 }],
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 0, iso: 3200 },
    },
    {
      name: 'an honest body after live view',
      steps: [{ set: 'iso', value: 112 }, { live: 'frame' }, { set: 'iso', value: 72 }],
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 0, iso: 100 },
    },
  ];
  for (const c of cases) {
    const { photo } = shots(c.scene || {}, [...c.steps, { shoot: 'photo' }]);
    assert.deepEqual(KSW.parseCanonShotWb(photo.jpeg), c.expected, c.name);
  }
});

test('a page step composed from a card shot under L lands on L', () => {
  for (const light of [3200, 4500, 5800, 7500]) {
    for (const setting of [light, 5000, 6500]) {
      const { photo } = shots(
        { flash: { kelvin: light, duv: 0 }, ambient: NO_AMBIENT },
        [{ set: 'colorTemperature', value: setting }, { shoot: 'photo' }],
      );
      const card = measure(photo, CARD);
      const wb = KS.analyzeWhiteBalance(card.r, card.g, card.b, 5600, canon);
      const step = KSW.composeOntoBase(wb, { kelvin: setting, gm: 0 }, canon, KS);
      near(step.kelvin, light, 100, `light ${light} K, body on ${setting} K`);
      assert.equal(step.gm, 0, `light ${light} K, body on ${setting} K`);
    }
  }
});

test('the card\'s reading moves by the scene\'s Kelvin gain per mired of setting', () => {
  for (const gain of [0.6, 1, 1.6]) {
    const pictures = shots({ kelvinGain: gain, flash: { kelvin: 5500 }, ambient: NO_AMBIENT }, [
      { set: 'colorTemperature', value: 5000 },
      { shoot: 'warm' },
      { set: 'colorTemperature', value: 6000 },
      { shoot: 'cool' },
    ]);
    const read = (picture) => {
      const card = measure(picture, CARD);
      return mired(KS.analyzeWhiteBalance(card.r, card.g, card.b, 5600, canon).cct);
    };
    const moved = (read(pictures.cool) - read(pictures.warm)) / (mired(6000) - mired(5000));
    near(moved, -gain, 0.08 * gain, `gain ${gain}`);
  }
});

test('a dialled shift moves the card\'s tint by the scene\'s Duv per step', () => {
  const pictures = shots({ ambient: NO_AMBIENT }, [
    { set: 'colorTemperature', value: 5800 },
    { shoot: 'plain' },
    { shift: [0, 3] },
    { shoot: 'green' },
  ]);
  const tint = (picture) => {
    const card = measure(picture, CARD);
    return KS.analyzeWhiteBalance(card.r, card.g, card.b, 5600, canon).duv;
  };
  near(tint(pictures.plain), -0.002, 0.0008, 'the flash\'s own tint');
  near((tint(pictures.green) - tint(pictures.plain)) / 3, 0.0018, 0.0003, 'Duv per green step');
});

test('the card\'s brightness follows the nominal stops of ISO and aperture', () => {
  const cases = [
    { settings: [], stops: 0 },
    { settings: [{ set: 'iso', value: 80 }], stops: 1 },
    { settings: [{ set: 'iso', value: 77 }], stops: 2 / 3 },
    { settings: [{ set: 'iso', value: 75 }, { set: 'aperture', value: 48 }], stops: 4 / 3 },
    { settings: [{ set: 'aperture', value: 61 }], stops: -2 / 3 },
    { settings: [{ set: 'aperture', value: 59 }], stops: -1 / 3 },
    { settings: [{ set: 'shutter', value: 0x78 }], stops: 0 },
  ];
  const flashLevel = -1.3;
  for (const c of cases) {
    const { photo } = shots({ flash: { level: flashLevel }, ambient: NO_AMBIENT }, [...c.settings, { shoot: 'photo' }]);
    const card = measure(photo, CARD);
    near(Math.log2(card.Y / 0.18), flashLevel + c.stops, 0.05, JSON.stringify(c.settings));
  }
});

test('the default booth: a flat card on a darker textured backdrop, a little over a stop dark', () => {
  const { photo } = shots({}, [{ shoot: 'photo' }]);
  const card = measure(photo, CARD);
  const backdrop = measure(photo, CORNER);
  assert.ok(card.relStd <= 0.01, `card relStd ${card.relStd}`);
  assert.ok(backdrop.relStd >= 0.15, `backdrop relStd ${backdrop.relStd}`);
  assert.ok(Math.log2(card.Y / backdrop.Y) >= 1, `card ${card.Y} against backdrop ${backdrop.Y}`);
  const exposure = KS.analyzeExposure(card.r, card.g, card.b, 0.18);
  near(exposure.stops, 1.3, 0.1, 'stops under');
});

// Levels count stops from a correctly exposed card; the exact sRGB curve has no
// toe, so black comes only past six and a half stops under.
test('the card clips two and a half stops over and reads black seven under', () => {
  const { over, under } = shots({}, [
    { scene: { flash: { level: 2.5 } } },
    { shoot: 'over' },
    { scene: { flash: { level: -7 }, ambient: NO_AMBIENT } },
    { shoot: 'under' },
  ]);
  assert.equal(measure(over, CARD).clipped, true);
  const dark = measure(under, CARD);
  assert.ok(Math.max(dark.r, dark.g, dark.b) <= KS.CRUSH_LEVEL, JSON.stringify(dark));
});

test('live view shows the ambient light only, with the photo a centred crop of it', () => {
  const { boosted, photo } = shots({}, [
    { set: 'iso', value: 112 },
    { live: 'boosted' },
    { set: 'iso', value: 72 },
    { shoot: 'photo' },
  ]);
  const luma = measure(boosted, { fx0: 0, fx1: 1, fy0: 0, fy1: 1 }).luma;
  assert.ok(luma >= 10 && luma <= 25, `flash booth live view luma ${luma}`);

  const { ambient } = shots({ flash: { fires: false }, ambient: { level: 0 } }, [{ live: 'ambient' }]);
  const region = KSW.mapRegionToLive(CARD, 4 / 3, ambient.width / ambient.height);
  const card = measure(ambient, region);
  assert.ok(card.relStd <= 0.02, `card in live view relStd ${card.relStd}`);
  near(KS.analyzeExposure(card.r, card.g, card.b, 0.18).stops, 0, 0.1, 'ambient booth at ISO 100');
  const photoCard = measure(photo, CARD);
  assert.ok(photoCard.relStd <= 0.01);
});

// The page's click: a square of 1 % of the photo's short side around a pixel.
function click(picture, fx, fy) {
  const side = KSW.clickPatchSize(3, picture.width, picture.height);
  const px = Math.round(fx * picture.width);
  const py = Math.round(fy * picture.height);
  return KS.sampleArea(picture.canvas, px, py, side, picture.width, picture.height);
}

const ratios = (mean) => ({ rg: mean.r / mean.g, bg: mean.b / mean.g });

function relativeSpread(values) {
  const mean = values.reduce((sum, v) => sum + v, 0) / values.length;
  const variance = values.reduce((sum, v) => sum + (v - mean) ** 2, 0) / values.length;
  return Math.sqrt(variance) / mean;
}

// Clicks on a grid over the card, each square wholly on it.
function clicksOnCard(picture) {
  const margin = 0.01;
  const readings = [];
  for (let i = 0; i < 7; i += 1) {
    for (let j = 0; j < 7; j += 1) {
      const fx = CARD.fx0 + margin + ((CARD.fx1 - CARD.fx0 - 2 * margin) * i) / 6;
      const fy = CARD.fy0 + margin * (4 / 3) + ((CARD.fy1 - CARD.fy0 - 2 * margin * (4 / 3)) * j) / 6;
      readings.push(ratios(click(picture, fx, fy)));
    }
  }
  return readings;
}

// A click's reading may stray this far from the next one's: well inside the
// loop's own tolerance of about 0.9 %.
const CLICK_SPREAD = 0.0015;

// Each body on its light, so the scene's card is exactly grey: any tint a
// reading shows came from the photo, not the scene.
test('a flat card reads flat wherever it is clicked, and its whole reads the scene\'s own grey', () => {
  const flash = { flash: { duv: 0 }, ambient: NO_AMBIENT };
  const dim3200 = { flash: { fires: false }, ambient: { level: -2, kelvin: 3200, duv: 0 } };
  const cases = [
    { name: 'flash, photo size', scene: { photoWidth: 5664, ...flash }, kelvin: 5800 },
    { name: 'flash, live-view size', scene: { photoWidth: 960, ...flash }, kelvin: 5800 },
    { name: '3200 K continuous light, the card two stops under', scene: { photoWidth: 5664, ...dim3200 }, kelvin: 3200 },
    { name: '3200 K, the card two stops under, live-view size', scene: { photoWidth: 960, ...dim3200 }, kelvin: 3200 },
  ];
  for (const c of cases) {
    const { first, second } = shots(c.scene, [
      { set: 'colorTemperature', value: c.kelvin },
      { shoot: 'first' },
      { shoot: 'second' },
    ]);
    const readings = clicksOnCard(first);
    const spread = { rg: relativeSpread(readings.map((r) => r.rg)), bg: relativeSpread(readings.map((r) => r.bg)) };
    assert.ok(spread.rg <= CLICK_SPREAD && spread.bg <= CLICK_SPREAD, `${c.name}: clicks spread ${JSON.stringify(spread)}`);
    const whole = ratios(measure(first, CARD));
    near(whole.rg, 1, 0.002, `${c.name}: the whole card's R/G`);
    near(whole.bg, 1, 0.002, `${c.name}: the whole card's B/G`);
    const centres = [first, second].map((picture) => ratios(click(picture, 0.5, 0.5)));
    near(centres[1].rg / centres[0].rg, 1, 0.003, `${c.name}: the centre's R/G in two photos`);
    near(centres[1].bg / centres[0].bg, 1, 0.003, `${c.name}: the centre's B/G in two photos`);
  }
});
