'use strict';
// Guided setup in the real program against the simulated body, with an
// operator who turns the flash between shots when the page asks: each run ends
// ready to shoot, with the body's white balance on the scene's light and the
// card's exposure on target.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { BOOTHS, openBooth } = require('./support/guided-operator');

// One dial step of colour temperature, and of the green/magenta shift.
const KELVIN_STEP = 100;
const SHIFT_STEP = 1;
// Exposure is on target within a sixth of a stop.
const EV_TOLERANCE = 1 / 6;
const DUV_PER_SHIFT_STEP = 0.0018;
// The body's exposure codes in eighth stops, and the codes its levels are counted from.
const ISO_100 = 72;
const F8 = 56;
const SHUTTER_125 = 112;

const nominalStops = (codeDelta) => {
  const a = Math.abs(codeDelta);
  const fraction = { 3: 1 / 3, 4: 1 / 2, 5: 2 / 3 }[a % 8] ?? (a % 8) / 8;
  const stops = Math.floor(a / 8) + fraction;
  return codeDelta < 0 ? -stops : stops;
};

const mired = (kelvin) => 1e6 / kelvin;

// What lights the card in a photo at these settings, as the scene says: the
// flash and the continuous light mixed by their strengths.
function cardLight(scene, opts) {
  const shutterStops = -nominalStops(opts.shutterCurrent - SHUTTER_125);
  const sources = [{ ...scene.ambient, strength: 2 ** (scene.ambient.level + shutterStops) }];
  if (scene.flash.fires !== false) sources.push({ ...scene.flash, strength: 2 ** scene.flash.level });
  const light = sources.reduce((sum, s) => sum + s.strength, 0);
  const mix = (value) => sources.reduce((sum, s) => sum + s.strength * value(s), 0) / light;
  return {
    stops: Math.log2(light) + nominalStops(opts.isoCurrent - ISO_100) - nominalStops(opts.apertureCurrent - F8),
    kelvin: 1e6 / mix((s) => mired(s.kelvin)),
    duv: mix((s) => s.duv),
  };
}

async function reply(session, name, args) {
  const text = await session.replyText(name, args);
  assert.ok(!text.startsWith('!'), `${name}: ${text}`);
  return JSON.parse(text);
}

// The body's white balance is one dial step from the light at most, and the
// card's exposure is on target.
async function assertOnTheLight(session, scene, result) {
  const opts = await reply(session, 'camera_exposure_options');
  const wb = await reply(session, 'camera_white_balance_state');
  const light = cardLight(scene, opts);
  const detail = JSON.stringify({ light, wb, opts: [opts.isoCurrent, opts.apertureCurrent, opts.shutterCurrent], result });
  assert.equal(wb.modeCode, 9, detail);
  const setKelvin = 1e6 / (mired(wb.kelvin) - 5 * wb.shiftAb);
  assert.ok(Math.abs(setKelvin - light.kelvin) <= KELVIN_STEP, `white balance ${setKelvin} K: ${detail}`);
  assert.ok(Math.abs(wb.shiftGm + light.duv / DUV_PER_SHIFT_STEP) <= SHIFT_STEP, `shift ${wb.shiftGm}: ${detail}`);
  assert.ok(Math.abs(light.stops) < EV_TOLERANCE, `exposure ${light.stops}: ${detail}`);
}

test('a flash run, the operator turning a whole-stop strobe as told, ends ready to shoot', async () => {
  const { session, sceneFile, operator } = await openBooth('guided-flash', BOOTHS.flash);
  try {
    const result = await operator.run();
    assert.match(result.summary, /^✓ Ready to shoot\n/, JSON.stringify(result));
    // Up two, down one past the target, back one; then a third of ISO.
    const detail = JSON.stringify({ turns: operator.flash.turns, ...result });
    assert.deepEqual(operator.flash.turns, [2, -1, 1], detail);
    assert.ok(result.screens.includes('Fine-tune with ISO'), detail);
    await assertOnTheLight(session, sceneFile.scene, result);
  } finally {
    await session.quit();
  }
});

test('an ambient run, the page moving the ISO itself, ends ready to shoot', async () => {
  const { session, sceneFile, operator } = await openBooth('guided-ambient', BOOTHS.ambient);
  try {
    const result = await operator.run();
    assert.match(result.summary, /^✓ Ready to shoot\n/, JSON.stringify(result));
    await assertOnTheLight(session, sceneFile.scene, result);
  } finally {
    await session.quit();
  }
});
