'use strict';

// A reading on the White Balance tab keeps the base it was shot on: whatever
// is drawn again later, the recommendation on screen and what Enter writes
// never become that reading composed onto a base the camera moved to since.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { body, calls, clearCalls, settle, shotDone } = require('./support/camera.js');
const { clickPhoto, guideState, openGuide, press, untilIdle, useGuideHarness } = require('./support/guide/harness.js');
const { pickOnce } = require('./support/picks.js');

const holder = useGuideHarness();
// A flash on target at 3800 K: shot on the 5600 K flash setting, the card is warm.
const WARM = { flash: { level: -2, kelvin: 3800, duv: 0 }, ambient: { level: -12 } };
const STORAGE = {
  'ks-wb-target': 'flash',
  'ks-wb-target-explicit': '1',
  // A kept spot on the card, so the photo is sampled as it arrives.
  'ks-wb-selection': JSON.stringify({ box: false, fx: 0.5, fy: 0.5, aspect: 1.5 }),
};
const SHOWN = 'Set Custom WB to: 3800K, Tint 0';
const WRITE = { kelvin: 3800, shiftGm: 0, shiftAb: 0 };
const NO_KELVIN = '[no-kelvin] The camera would not take a colour temperature — it has no Kelvin white balance.';

async function pressEnter(page) {
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('Enter');
  await settle(page);
}

async function choose(page, id, value) {
  await page.selectOption(`#${id}`, value);
  await settle(page);
}

async function saveCalibration(page) {
  await page.click('#wbCalibrate');
  await page.click('#wbCalArm1');
  await pickOnce(page, { r: 120, g: 120, b: 120, clipped: false });
  await page.click('#wbCalArm2');
  await pickOnce(page, { r: 120, g: 131, b: 120, clipped: false });
  await page.click('#wbCalSave');
  await settle(page);
  assert.match(await page.evaluate(() => document.getElementById('wbCalBadge').textContent), /^calibrated /);
}

// A neutral light by now, so the run ends "All set" on a base of its own.
async function guidedRun(page) {
  await body(page, (b) => {
    b.sceneModel.flash.kelvin = 5600;
  });
  await page.click('[data-tab="guide"]');
  await press(page, 'gPrimary');
  await clickPhoto(page, 0.5, 0.5);
  await untilIdle(page);
  assert.equal((await guideState(page)).title, 'All set');
  await page.click('[data-tab="wb"]');
}

describe('a shown white-balance reading after Apply', { concurrency: 3 }, () => {
  // [trigger, what the operator does, what Enter writes then]
  const triggers = [
    ['camera status change', (page) => page.click('#camDisconnect'), []],
    ['reconnect', async (page) => {
      await page.click('#camDisconnect');
      await page.click('#camConnect');
    }, [WRITE]],
    ['light-source change', (page) => choose(page, 'wbTarget', 'daylight'), [WRITE]],
    ['brand change', async (page) => {
      await choose(page, 'wbCamera', 'nikon');
      await choose(page, 'wbCamera', 'canon');
    }, [WRITE]],
    ['calibration save', saveCalibration, [WRITE]],
    ['guided run finished', guidedRun, [WRITE]],
    // The refused figure was worked out on the Kelvin axis, so nothing may draw it again.
    ['Kelvin refused, then a light-source change', async (page) => {
      await body(page, (b, text) => b.fail('camera_apply_white_balance', text), NO_KELVIN);
      await pressEnter(page);
      await choose(page, 'wbTarget', 'daylight');
    }, []],
  ];
  for (const [trigger, act, writes] of triggers) {
    test(`${trigger}: the recommendation stays as measured, and Enter writes what it shows`, async (t) => {
      const { page, pageErrors } = await openGuide(holder, t, { scene: WARM, storage: STORAGE });
      await page.click('[data-tab="wb"]');
      await page.click('#camShoot');
      await shotDone(page);
      assert.equal(await page.evaluate(() => document.getElementById('wbText').textContent), SHOWN);
      await pressEnter(page);
      assert.deepEqual(await calls(page, 'camera_apply_white_balance'), [{ kelvin: 5600, shiftGm: 0, shiftAb: 0 }, WRITE]);
      await act(page);
      await settle(page);
      assert.equal(await page.evaluate(() => document.getElementById('wbText').textContent), SHOWN);
      await clearCalls(page);
      await pressEnter(page);
      assert.deepEqual(await calls(page, 'camera_apply_white_balance'), writes);
      assert.deepEqual(await calls(page, 'camera_apply_wb_shift'), []);
      assert.deepEqual(pageErrors, []);
    });
  }
});
