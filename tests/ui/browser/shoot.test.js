'use strict';

// Shoot & sample against the fake body: the countdown and its tones, failures at
// each step, the starting point written before a measurement, the photo's own
// EXIF check, and Apply to camera.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useHarness, openWithBody, advance, shotDone, calls, clearCalls, body, text, shown, settle } = require(
  './support/camera.js',
);
const { fakeAudio } = require('./support/fake-audio.js');

const harness = useHarness();

// Runs in the page before its scripts, so it is self-contained: records every
// distinct label of the Shoot button.
function recordLabels() {
  window.__labels = [];
  document.addEventListener('DOMContentLoaded', () => {
    const button = document.getElementById('camShoot');
    new MutationObserver(() => {
      const label = button.textContent.trim();
      if (window.__labels.at(-1) !== label) window.__labels.push(label);
    }).observe(button, { childList: true, characterData: true, subtree: true });
  });
}

async function open(t, bodySettings = {}, storage = {}, tab = 'wb') {
  const { page } = await openWithBody(harness, t, bodySettings, {
    initScript: { content: `(${fakeAudio})();\n(${recordLabels})();` },
    storage: { 'ks-delay': '0', ...storage },
  });
  await page.click(`[data-tab="${tab}"]`);
  await page.evaluate(() => {
    window.__labels.length = 0;
  });
  return page;
}

async function shoot(page, delay = 0, extraMs = 0) {
  await page.fill('#camDelay', String(delay));
  await page.dispatchEvent('#camDelay', 'change');
  await page.click('#camShoot');
  await settle(page);
  // In steps: the body's transfer timer starts only once its photo is encoded.
  for (let ms = 0; ms < delay * 1000 + extraMs; ms += 500) await advance(page, 500);
  await shotDone(page);
}

function wbCalls(page) {
  return page.evaluate(() =>
    window.__shellCalls
      .filter((c) => ['camera_apply_white_balance', 'camera_apply_wb_shift', 'camera_set_wb_preset'].includes(c.name))
      .map((c) => ({ [c.name.replace('camera_', '')]: c.args })));
}

// Whether the photo reached that tab's sampler.
function measured(page, tab = 'wb') {
  const wrap = tab === 'wb' ? 'wbCanvasWrap' : 'canvasWrap';
  return page.evaluate((id) => !document.getElementById(id).classList.contains('hidden'), wrap);
}

function storedBase(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('ks-wb-base')));
}

describe('countdown', { concurrency: 4 }, () => {
  const cases = [
    [0, ['⬤ Capturing…'], [1320]],
    [1, ['⬤ Shooting in 1…', '⬤ Capturing…'], [880, 1320]],
    [2, ['⬤ Shooting in 2…', '⬤ Shooting in 1…', '⬤ Capturing…'], [880, 880, 1320]],
    [5, ['⬤ Shooting in 5…', '⬤ Shooting in 4…', '⬤ Shooting in 3…', '⬤ Shooting in 2…', '⬤ Shooting in 1…', '⬤ Capturing…'],
      [880, 880, 880, 1320]],
  ];
  for (const [delay, labels, tones] of cases) {
    test(`a ${delay} s delay reads and sounds its countdown, the shutter tone once`, async (t) => {
      // A slow transfer keeps the button at zero for several ticks.
      const page = await open(t, { transferMs: 2500 });
      await shoot(page, delay, 3000);
      assert.deepEqual(await calls(page, 'camera_trigger'), [{ delayMs: delay * 1000 }]);
      const seen = await page.evaluate(() => window.__labels);
      assert.deepEqual(seen, [...labels, '⬤ Shoot & sample Space']);
      assert.deepEqual(await page.evaluate(() => window.__tones), tones);
      assert.equal(await text(page, 'camStatus'), 'IMG_0001.JPG — saved');
      assert.equal(await page.evaluate(() => document.getElementById('camShoot').disabled), false);
    });
  }

  test('no tone sounds with beeps off', async (t) => {
    const page = await open(t, {}, { 'ks-beeps': '0' });
    await shoot(page, 2);
    assert.deepEqual(await page.evaluate(() => window.__tones), []);
  });

  test('with live view on, the last 2 s hold the badge, and the photo ends live view until the next countdown', async (t) => {
    const page = await open(t, {}, {}, 'exp');
    await page.click('#camLive');
    await advance(page, 100);
    await page.fill('#camDelay', '2');
    await page.dispatchEvent('#camDelay', 'change');
    await page.click('#camShoot');
    await settle(page);
    const badge = () => page.evaluate(() => {
      const el = document.getElementById('gLiveStatus');
      return [el.textContent, el.classList.contains('hold')];
    });
    assert.deepEqual(await badge(), ['Hold still…', true]);
    await advance(page, 2000);
    await shotDone(page);
    assert.equal(await text(page, 'camLive'), '▶ Show live view');
    assert.equal(await shown(page, 'gLive'), false);
    assert.equal(await measured(page, 'exp'), true);
    await clearCalls(page);
    await page.click('#camShoot');
    await settle(page);
    assert.deepEqual(await calls(page, 'camera_live_view'), [{ enabled: true, brighten: true }]);
    assert.deepEqual(await badge(), ['Hold still…', true]);
  });
});

describe('failures', { concurrency: 4 }, () => {
  const ISO_TEXT = 'This photo was taken at ISO 6400, not your ISO 200 — the ISO raised for live view was not put back. The photo has not been used. Check the camera’s ISO, then take it again.';
  const cases = [
    ['the shutter', (b) => b.fail('camera_trigger', 'Releasing the shutter failed (SDK error 0x00000002).'), {},
      'Releasing the shutter failed (SDK error 0x00000002).'],
    ['the transfer', (b) => b.fail('ksshot', 500), {}, 'the captured frame could not be read back'],
    ['the ISO check', () => {}, { isoRestore: 'kept' }, ISO_TEXT],
  ];
  for (const [step, inject, settings, message] of cases) {
    test(`a failure at ${step} stops live view, clears the busy state and shows why`, async (t) => {
      const page = await open(t, settings, {}, 'exp');
      await page.click('#camLive');
      await advance(page, 100);
      await body(page, inject);
      await shoot(page, 1);
      assert.equal(await text(page, 'camError'), message);
      assert.equal(await text(page, 'camLive'), '▶ Show live view');
      assert.equal(await shown(page, 'gLive'), false);
      assert.equal(await measured(page, 'exp'), false);
      assert.equal(await page.evaluate(() => document.getElementById('camShoot').disabled), false);
      assert.equal(await text(page, 'camShoot'), '⬤ Shoot & sample Space');
    });
  }

  test('a starting point that cannot be read shoots nothing', async (t) => {
    const page = await open(t);
    await body(page, (b) => b.fail('camera_white_balance_state', 'No camera connected.'));
    await shoot(page);
    assert.equal(
      await text(page, 'camError'),
      'Could not establish what white balance the camera is on, so this reading would be measured against an unknown baseline. No camera connected.',
    );
    assert.deepEqual(await calls(page, 'camera_trigger'), []);
  });

  test('neither background timer asks the body anything while a photo is in flight', async (t) => {
    const page = await open(t, { transferMs: 20000 });
    await page.click('#camShoot');
    await settle(page);
    await clearCalls(page);
    await advance(page, 12000);
    assert.deepEqual(await page.evaluate(() => window.__shellCalls.map((c) => c.name)), []);
  });
});

describe('starting point', { concurrency: 4 }, () => {
  const R50 = 'Canon EOS R50';
  const cases = [
    {
      name: 'Current camera WB at 5200 K with A/B 3, G/M −2: the B/A shift is zeroed',
      body: { wb: { mode: 9, kelvin: 5200, shiftAb: 3, shiftGm: -2 } },
      writes: [{ apply_white_balance: { kelvin: 5200, shiftGm: -2, shiftAb: 0 } }],
      base: { kelvin: 5200, gm: -2, axis: 'kelvin' },
      note: "starting from the camera's own setting, 5200K, shift M2 — its B/A shift of 3 was zeroed, as that axis biases every reading",
    },
    {
      name: 'Current camera WB at 5200 K with A/B 0: the camera is not touched',
      body: { wb: { mode: 9, kelvin: 5200, shiftAb: 0, shiftGm: -2 } },
      writes: [],
      base: { kelvin: 5200, gm: -2, axis: 'kelvin' },
      note: "starting from the camera's own setting: 5200K, shift M2",
    },
    {
      name: 'Current camera WB on the Flash preset: its nominal 6000 K',
      body: { wb: { mode: 5, shiftAb: 1, shiftGm: 1 } },
      writes: [{ apply_white_balance: { kelvin: 6000, shiftGm: 0, shiftAb: 0 } }],
      base: { kelvin: 6000, gm: 0, axis: 'kelvin' },
      note: 'camera was on the Flash preset — set to its nominal 6000K, tint 0, so the starting point is exact',
    },
    {
      name: 'Current camera WB on Auto: 5600 K, and a hint to pick a light source',
      body: { wb: { mode: 0 } },
      writes: [{ apply_white_balance: { kelvin: 5600, shiftGm: 0, shiftAb: 0 } }],
      base: { kelvin: 5600, gm: 0, axis: 'kelvin' },
      note: 'camera was on Auto, which has no fixed value to measure against — set to 5600K (Flash), tint 0. Pick a light source to start elsewhere.',
    },
    {
      name: 'a chosen light source is written with tint 0',
      body: { wb: { mode: 9, kelvin: 4000, shiftAb: 2, shiftGm: 3 } },
      storage: { 'ks-wb-target': 'tungsten', 'ks-wb-target-explicit': '1' },
      writes: [{ apply_white_balance: { kelvin: 3200, shiftGm: 0, shiftAb: 0 } }],
      base: { kelvin: 3200, gm: 0, axis: 'kelvin' },
      note: 'camera set to 3200K, tint 0 (Tungsten) for this reading',
    },
    {
      name: 'a body that refuses colour temperature on Auto joins the shift axis on the Flash preset, keeping its shift',
      body: { wb: { mode: 0, shiftAb: 2, shiftGm: 1 }, wbModes: [0, 1, 3, 5, 6] },
      writes: [
        { apply_white_balance: { kelvin: 5600, shiftGm: 0, shiftAb: 0 } },
        { set_wb_preset: { preset: 'flash' } },
        { apply_wb_shift: { shiftGm: 1, shiftAb: 2 } },
      ],
      base: { gm: 1, axis: 'shift' },
      note: `the ${R50} would not go to colour temperature — this camera has no Kelvin setting, so it stays on its own Flash white balance and is corrected with WB Shift — it was on Auto WB, which changes every frame, so it was set to the Flash preset; starting from A2, G1`,
      noKelvin: [R50],
    },
    {
      name: 'a known shift-axis body on Auto under daylight goes to the Daylight preset with its shift zeroed',
      body: { wb: { mode: 0, shiftAb: 2, shiftGm: 1 }, wbModes: [0, 1, 3, 5, 6] },
      storage: { 'ks-no-kelvin-models': JSON.stringify([R50]), 'ks-wb-target': 'daylight', 'ks-wb-target-explicit': '1' },
      writes: [{ set_wb_preset: { preset: 'daylight' } }, { apply_wb_shift: { shiftGm: 0, shiftAb: 0 } }],
      base: { gm: 0, axis: 'shift' },
      note: 'this camera has no Kelvin setting, so it stays on its own Daylight white balance and is corrected with WB Shift — it was on Auto WB, which changes every frame, so it was set to the Daylight preset; starting from 0, 0',
      noKelvin: [R50],
    },
  ];
  for (const c of cases) {
    test(c.name, async (t) => {
      const page = await open(t, c.body, c.storage);
      await shoot(page);
      assert.deepEqual(await wbCalls(page), c.writes);
      const base = await storedBase(page);
      for (const [key, value] of Object.entries(c.base)) assert.equal(base[key], value, key);
      assert.equal(await text(page, 'wbBaselineNote'), c.note);
      if (c.noKelvin) {
        assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('ks-no-kelvin-models'))), c.noKelvin);
      }
      assert.equal(await shown(page, 'camError'), false, await text(page, 'camError'));
      assert.equal(await measured(page), true);
    });
  }

  test('a retest and an Exposure-tab shot leave the camera\'s white balance alone', async (t) => {
    const page = await open(t, { wb: { mode: 5 } }, {}, 'exp');
    await shoot(page);
    await page.click('[data-tab="wb"]');
    await page.evaluate(() => document.getElementById('wbConfirmBtn').click());
    await shoot(page);
    assert.deepEqual(await wbCalls(page), []);
    assert.equal(await calls(page, 'camera_trigger').then((c) => c.length), 2);
  });
});

describe('shot check', { concurrency: 4 }, () => {
  const cases = [
    {
      name: 'a photo on the Kelvin it was set to is measured without a word',
      body: {},
      error: '',
      measured: true,
    },
    {
      name: 'a body that records Custom while it claims colour temperature joins the shift axis and is set up again',
      body: { model: 'Canon EOS 750D', records: { mode: 6 } },
      error: 'The Canon EOS 750D has no Kelvin white balance — this photo was shot on its own Custom WB, not 5600K. From now on Kestrane keeps that WB and corrects this camera with WB Shift instead: A/B for warm/cool, G/M for tint. The camera is ready — Shoot & sample again.',
      measured: false,
      noKelvin: ['Canon EOS 750D'],
      axis: 'shift',
    },
    {
      name: 'a mode without a name reads "its own WB"',
      body: { model: 'Canon EOS 750D', records: { mode: 7 } },
      error: 'The Canon EOS 750D has no Kelvin white balance — this photo was shot on its own WB, not 5600K. From now on Kestrane keeps that WB and corrects this camera with WB Shift instead: A/B for warm/cool, G/M for tint. The camera is ready — Shoot & sample again.',
      measured: false,
    },
    {
      name: 'a shift-axis photo shot on Auto is refused',
      body: { records: { mode: 23 }, wb: { mode: 6 } },
      storage: { 'ks-no-kelvin-models': JSON.stringify(['Canon EOS R50']) },
      error: 'This photo was shot on Auto WB, which changes from frame to frame, so a correction cannot hold still on it. Set the camera to Custom WB (or the Flash preset) on its own menu, then shoot again.',
      measured: false,
    },
    {
      name: 'a photo on other values than those set is reported and still measured',
      body: { records: { kelvin: 5500, shiftAb: 1 } },
      error: 'This photo was shot on 5500K, WB Shift A1, 0 — not the 5600K, tint 0 Kestrane set, so it cannot be measured against it. Check nothing on the camera changed the white balance, then shoot again.',
      measured: true,
    },
    {
      name: 'another brand than Canon is never checked',
      body: { records: { mode: 6 } },
      storage: { 'ks-camera': 'nikon' },
      error: '',
      measured: true,
    },
  ];
  for (const c of cases) {
    test(c.name, async (t) => {
      const page = await open(t, { wb: { mode: 9, kelvin: 5600 }, ...c.body }, { 'ks-wb-target': 'flash', 'ks-wb-target-explicit': '1', ...c.storage });
      await shoot(page);
      assert.equal((await shown(page, 'camError')) ? await text(page, 'camError') : '', c.error);
      assert.equal(await measured(page), c.measured);
      if (c.noKelvin) {
        assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('ks-no-kelvin-models'))), c.noKelvin);
      }
      if (c.axis) assert.equal((await storedBase(page)).axis, c.axis);
    });
  }
});

describe('Apply to camera', { concurrency: 4 }, () => {
  // A warm card under flash, so there is a correction to apply.
  const WARM = { photo: { width: 600, height: 400, rgb: [150, 128, 100] } };
  const STORAGE = { 'ks-wb-target': 'flash', 'ks-wb-target-explicit': '1', 'ks-wb-selection': JSON.stringify({ box: false, fx: 0.5, fy: 0.5, aspect: 1.5 }) };

  async function measuredPage(t) {
    const page = await open(t, WARM, STORAGE);
    await shoot(page);
    await page.waitForFunction(() => !document.getElementById('wbApplyRow').classList.contains('hidden'));
    return page;
  }

  test('writes the recommendation, makes it the source WB, and the re-check becomes the big button', async (t) => {
    const page = await measuredPage(t);
    const note = await text(page, 'wbApplyNote');
    assert.match(note, /^sets \d+K, shift (0|[GM]\d+), B\/A 0 — refined from the current setting$/);
    await clearCalls(page);
    await page.click('#wbApply');
    await settle(page);
    const [write] = await calls(page, 'camera_apply_white_balance');
    assert.equal(write.shiftAb, 0);
    const wb = await body(page, (b) => b.state.wb);
    assert.equal(wb.kelvin, write.kelvin);
    assert.match(await text(page, 'wbApplyNote'), /^applied \d+K, tint (0|[GM]\d+)$/);
    assert.match(await text(page, 'wbAppliedNote'), new RegExp(`^Source WB: camera is on ${write.kelvin}K, shift (0|[GM]\\d+) · 01:00$`));
    assert.equal((await storedBase(page)).kelvin, write.kelvin);
    assert.equal(await text(page, 'wbApply'), '↗ Apply to camera Enter');
    assert.equal(await text(page, 'camShoot'), '✓ Re-check to Confirm Space');
    await page.reload();
    await settle(page);
    assert.match(await text(page, 'wbAppliedNote'), new RegExp(`^Source WB: camera is on ${write.kelvin}K`));
  });

  test('Enter and "a" apply from the White Balance tab', async (t) => {
    const page = await measuredPage(t);
    await clearCalls(page);
    await page.keyboard.press('Enter');
    await settle(page);
    await page.keyboard.press('a');
    await settle(page);
    assert.equal((await calls(page, 'camera_apply_white_balance')).length, 2);
    assert.equal(await text(page, 'wbApply'), '↗ Apply to camera Enter');
  });

  test('a body that refuses Kelvin drops the base, joins the shift axis and says what happens next', async (t) => {
    const page = await measuredPage(t);
    await body(page, (b) => b.fail('camera_apply_white_balance', '[no-kelvin] The camera would not take a colour temperature — it has no Kelvin white balance.'));
    await page.click('#wbApply');
    await settle(page);
    assert.equal(
      await text(page, 'camError'),
      'The Canon EOS R50 has no Kelvin white balance, so it will be corrected with WB Shift instead, on top of its own Custom WB. Shoot & sample again.',
    );
    // Its figure was worked out on the Kelvin axis: the next comes from a new photo.
    assert.equal(await shown(page, 'wbApplyRow'), false);
    assert.equal(await storedBase(page), null);
    assert.equal(await shown(page, 'wbAppliedNote'), false);
  });
});

// A body whose reply names no model is stored and looked up under one key, and
// the texts call it "camera"; the camera bar keeps its placeholder.
describe('a body that names no model', { concurrency: 4 }, () => {
  const STORAGE = {
    'ks-wb-target': 'flash', 'ks-wb-target-explicit': '1',
    'ks-wb-selection': JSON.stringify({ box: false, fx: 0.5, fy: 0.5, aspect: 1.5 }),
  };
  const NO_KELVIN = '[no-kelvin] The camera would not take a colour temperature — it has no Kelvin white balance.';
  const SHIFT_HINT = 'This camera has no Kelvin setting. Kestrane keeps its own Custom WB (or preset) and corrects with WB Shift. The shift is reset to 0 before each measurement.';
  // The photo was refused, so the next press is a fresh measurement again.
  async function nextShotMeasured(page) {
    await clearCalls(page);
    await shoot(page);
    assert.deepEqual(await calls(page, 'camera_apply_white_balance'), []);
    assert.equal(await shown(page, 'camError'), false, await text(page, 'camError'));
    assert.equal(await measured(page), true);
    assert.equal((await storedBase(page)).axis, 'shift');
  }
  // [how it gives itself away, body, what the operator does, the text it reads, then, stored settings]
  const cases = [
    ['its photo shows another white balance', { records: { mode: 6 } }, shoot, 'camError',
      'The camera has no Kelvin white balance — this photo was shot on its own Custom WB, not 5600K. From now on Kestrane keeps that WB and corrects this camera with WB Shift instead: A/B for warm/cool, G/M for tint. The camera is ready — Shoot & sample again.',
      nextShotMeasured],
    ['it refuses colour temperature before a shot', { wbModes: [0, 1, 3, 5, 6], wb: { mode: 6 } }, shoot, 'wbBaselineNote',
      'the camera would not go to colour temperature — this camera has no Kelvin setting, so it stays on its own Custom white balance and is corrected with WB Shift — starting from 0, 0'],
    ['it refuses the Apply', { photo: { width: 600, height: 400, rgb: [150, 128, 100] } }, async (page) => {
      await shoot(page);
      await body(page, (b, text) => b.fail('camera_apply_white_balance', text), NO_KELVIN);
      await page.click('#wbApply');
      await settle(page);
    }, 'camError',
      'The camera has no Kelvin white balance, so it will be corrected with WB Shift instead, on top of its own Custom WB. Shoot & sample again.'],
    // A named body was connected before: its name is not this one's.
    ['after an R6, it refuses colour temperature before a shot', { wbModes: [0, 1, 3, 5, 6], wb: { mode: 6 } }, shoot,
      'wbBaselineNote',
      'the camera would not go to colour temperature — this camera has no Kelvin setting, so it stays on its own Custom white balance and is corrected with WB Shift — starting from 0, 0',
      null, { 'ks-cam-model': 'Canon EOS R6' }],
  ];
  for (const [how, bodySettings, act, where, says, then, stored] of cases) {
    test(`${how}: the text says "camera", and the body is found on the list again`, async (t) => {
      const page = await open(t, { model: '', ...bodySettings }, { ...STORAGE, ...stored });
      assert.equal(await text(page, 'camStatus'), 'Camera connected');
      await act(page);
      assert.equal(await text(page, where), says);
      assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('ks-no-kelvin-models'))), ['Canon camera']);
      assert.equal(await text(page, 'wbTargetHint'), SHIFT_HINT);
      await then?.(page);
    });
  }
});

describe('which tab the photo is for', { concurrency: 4 }, () => {
  test('switching tabs during the countdown keeps the photo with the tab it was started for', async (t) => {
    const page = await open(t);
    await page.fill('#camDelay', '3');
    await page.dispatchEvent('#camDelay', 'change');
    await page.click('#camShoot');
    await settle(page);
    await advance(page, 1000);
    await page.click('[data-tab="exp"]');
    await advance(page, 2000);
    await shotDone(page);
    assert.equal(await measured(page, 'wb'), true);
    assert.equal(await measured(page, 'exp'), false);
  });
});
