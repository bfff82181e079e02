'use strict';

// The fake body behind the mocked page API answers as the camera thread does;
// the camera tests lean on it, so its replies are pinned here.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/browser.js');
const { useHarness } = require('./support/camera.js');

const holder = useHarness();

async function open(t, body = {}) {
  const { page, context } = await openPage(holder.harness, { body, clock: { time: 0, pauseAt: 3_600_000 } });
  t.after(() => context.close());
  return page;
}

function call(page, name, args = {}) {
  return page.evaluate(
    ([n, a]) => window.shell.invoke(n, a).then((reply) => ({ reply }), (error) => ({ error })),
    [name, args],
  );
}

function fetchScheme(page, scheme) {
  return page.evaluate(async (s) => {
    const response = await fetch(window.shell.resourceUrl('latest', s));
    const bytes = new Uint8Array(await response.arrayBuffer());
    const decoded = response.ok ? await createImageBitmap(new Blob([bytes])) : null;
    const shot = response.ok ? window.KSW.parseCanonShotWb(bytes) : null;
    return { status: response.status, size: decoded && [decoded.width, decoded.height], shot };
  }, scheme);
}

describe('fake camera body', { concurrency: 4 }, () => {
  test('connects, reports and disconnects with the camera thread\'s replies', async (t) => {
    const page = await open(t, { attached: false });
    assert.deepEqual(await call(page, 'camera_status'), {
      reply: { connected: false, model: '', message: '', supported: true },
    });
    assert.deepEqual(await call(page, 'camera_connect'), {
      error: 'No camera found. Check it is connected by USB, switched on, and that EOS Utility is closed.',
    });
    assert.deepEqual(await call(page, 'camera_exposure_options'), { error: 'No camera connected.' });
    await page.evaluate(() => window.__body.plug());
    const connected = { connected: true, model: 'Canon EOS R50', message: '', supported: true };
    assert.deepEqual(await call(page, 'camera_connect'), { reply: connected });
    await page.evaluate(() => window.__body.unplug());
    assert.deepEqual((await call(page, 'camera_status')).reply.connected, false);
  });

  test('lists exposure values with the body\'s labels and refuses what it does not offer', async (t) => {
    const page = await open(t, { exposure: { compensation: { choices: [], current: 0 } } });
    await call(page, 'camera_connect');
    const { reply } = await call(page, 'camera_exposure_options');
    assert.deepEqual(Object.keys(reply), [
      'iso', 'isoCurrent', 'aperture', 'apertureCurrent', 'shutter', 'shutterCurrent',
      'compensation', 'compensationCurrent', 'shootingMode',
    ]);
    assert.deepEqual(reply.iso.slice(0, 3), [
      { value: 0, label: 'Auto' }, { value: 72, label: 'ISO 100' }, { value: 75, label: 'ISO 125' },
    ]);
    assert.equal(reply.aperture.find((c) => c.value === 0x30).label, 'f/5.6');
    assert.equal(reply.shutter.find((c) => c.value === 0x70).label, '1/125');
    assert.equal(reply.shootingMode, 'Manual');
    const cases = [
      [{ setting: 'ISO', value: 72 }, { error: "Unknown exposure setting 'ISO'." }],
      [{ setting: 'iso', value: 73 }, {
        error: 'The camera no longer offers that value — its mode or lens may have changed. Reconnect and try again.',
      }],
      [{ setting: 'compensation', value: 3 }, {
        error: 'The camera is not accepting that setting in Manual mode. Switch the mode dial to M or Av and try again.',
      }],
      [{ setting: 'iso', value: 1.5 }, {
        error: 'invalid args `value` for command `camera_set_exposure`: expected an unsigned 32-bit integer, got a number with a fraction',
      }],
    ];
    for (const [args, expected] of cases) assert.deepEqual(await call(page, 'camera_set_exposure', args), expected);
    assert.equal((await call(page, 'camera_set_exposure', { setting: 'iso', value: 96 })).reply.isoCurrent, 96);
  });

  test('raises the ISO for a bright live view, reports the operator\'s, and puts it back', async (t) => {
    const page = await open(t, { exposure: { iso: { choices: [72, 80, 96, 112, 120], current: 72 } } });
    await call(page, 'camera_connect');
    await call(page, 'camera_live_view', { enabled: true, brighten: true });
    assert.equal(await page.evaluate(() => window.__body.state.exposure.iso.current), 112);
    assert.equal((await call(page, 'camera_exposure_options')).reply.isoCurrent, 72);
    assert.equal((await call(page, 'camera_set_exposure', { setting: 'iso', value: 80 })).reply.isoCurrent, 80);
    await call(page, 'camera_live_view', { enabled: false, brighten: false });
    assert.equal(await page.evaluate(() => window.__body.state.exposure.iso.current), 80);
  });

  test('serves live frames while live view runs and 404 otherwise', async (t) => {
    const page = await open(t, { liveWarmup: 1 });
    await call(page, 'camera_connect');
    assert.deepEqual(await fetchScheme(page, 'kslive'), { status: 404, size: null, shot: null });
    await call(page, 'camera_live_view', { enabled: true, brighten: false });
    assert.equal((await fetchScheme(page, 'kslive')).status, 404);
    assert.deepEqual((await fetchScheme(page, 'kslive')).size, [96, 64]);
    await call(page, 'camera_live_view', { enabled: false, brighten: false });
    assert.equal((await fetchScheme(page, 'kslive')).status, 404);
  });

  test('takes a photo after the delay that records the white balance and ISO it was shot on', async (t) => {
    const page = await open(t, { wb: { mode: 5, shiftAb: 2, shiftGm: -1 } });
    await call(page, 'camera_connect');
    const pending = call(page, 'camera_trigger', { delayMs: 3000 });
    await page.clock.runFor(2999);
    assert.equal(await page.evaluate(() => window.__body.shots), 0);
    await page.clock.runFor(1);
    assert.deepEqual((await pending).reply, {
      path: '/home/operator/Documents/Kestrane/captures/1765000000-IMG_0001.JPG',
      filename: 'IMG_0001.JPG',
    });
    assert.deepEqual(await fetchScheme(page, 'ksshot'), {
      status: 200,
      size: [600, 400],
      shot: { mode: 5, kelvin: 5600, shiftAb: 2, shiftGm: -1, iso: 200 },
    });
  });

  test('answers the white balance commands as the body is set', async (t) => {
    const page = await open(t, { wb: { mode: 5 }, wbModes: [0, 1, 5, 6] });
    await call(page, 'camera_connect');
    assert.deepEqual((await call(page, 'camera_white_balance_state')).reply, {
      mode: 'Flash', modeCode: 5, kelvin: null, nominalKelvin: 6000, shiftGm: 0, shiftAb: 0,
    });
    assert.deepEqual(await call(page, 'camera_apply_white_balance', { kelvin: 5200, shiftGm: 0, shiftAb: 0 }), {
      error: '[no-kelvin] This camera has no colour-temperature (Kelvin) white balance.',
    });
    assert.deepEqual(await call(page, 'camera_set_wb_preset', { preset: 'Daylight' }), {
      error: "Unknown white balance preset 'Daylight'.",
    });
    assert.deepEqual(await call(page, 'camera_set_wb_preset', { preset: 'daylight' }), { reply: 'Daylight' });
    assert.deepEqual(await call(page, 'camera_apply_wb_shift', { shiftGm: 1.5, shiftAb: 0 }), {
      error: 'invalid args `shiftGm` for command `camera_apply_wb_shift`: expected a signed 32-bit integer, got a number with a fraction',
    });
  });
});
