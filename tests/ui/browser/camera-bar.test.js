'use strict';

// The camera bar against the fake body: connecting, losing and finding the body
// again, and the exposure selects. Every timer runs on Playwright's clock.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useHarness, openWithBody, advance, calls, clearCalls, body, text, shown, settle } = require('./support/camera.js');

const harness = useHarness();

const NOT_RESPONDING = {
  connected: false, model: '', message: 'The camera thread is not responding.', supported: true,
};

function bar(page) {
  return page.evaluate(() => {
    const on = (id) => !document.getElementById(id).classList.contains('hidden');
    return {
      status: document.getElementById('camStatus').textContent,
      ok: document.getElementById('camStatus').classList.contains('ok'),
      connect: on('camConnect'),
      shoot: on('camShoot') && !document.getElementById('camShoot').disabled,
      live: on('camLive'),
      disconnect: on('camDisconnect'),
      error: on('camError') ? document.getElementById('camError').textContent : '',
    };
  });
}

const CONNECTED = { status: 'Canon EOS R50', ok: true, connect: false, shoot: true, live: true, disconnect: true, error: '' };
const NOT_CONNECTED = { status: 'Not connected', ok: false, connect: true, shoot: false, live: false, disconnect: false, error: '' };

describe('connecting', { concurrency: 4 }, () => {
  test('a system without camera support keeps the bar hidden and never asks again', async (t) => {
    const { page } = await openWithBody(harness, t, {}, {
      replies: { camera_status: { connected: false, model: '', message: '', supported: false } },
    });
    assert.equal(await shown(page, 'cameraBar'), false);
    await advance(page, 20000);
    assert.deepEqual(await calls(page, 'camera_status'), [{}]);
    assert.deepEqual(await calls(page, 'camera_connect'), []);
  });

  test('looks for a camera on load, then shows its model', async (t) => {
    const { page } = await openWithBody(harness, t, {}, { initScript: () => window.__body.hold('camera_connect') });
    assert.equal(await shown(page, 'cameraBar'), true);
    assert.equal(await text(page, 'camStatus'), 'Looking for a camera…');
    await body(page, (b) => b.release('camera_connect'));
    await settle(page);
    assert.deepEqual(await bar(page), CONNECTED);
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-cam-model')), 'Canon EOS R50');
  });

  test('a body with no name reads "Camera connected"', async (t) => {
    const { page } = await openWithBody(harness, t, { model: '' });
    assert.equal(await text(page, 'camStatus'), 'Camera connected');
  });

  test('a silent connect that finds nothing says only "Not connected", then retries every 6 s', async (t) => {
    const { page } = await openWithBody(harness, t, { attached: false });
    assert.deepEqual(await bar(page), NOT_CONNECTED);
    await advance(page, 5999);
    assert.equal((await calls(page, 'camera_connect')).length, 1);
    await advance(page, 1);
    assert.equal((await calls(page, 'camera_connect')).length, 2);
    await body(page, (b) => b.plug());
    await advance(page, 6000);
    assert.deepEqual(await bar(page), CONNECTED);
    await advance(page, 12000);
    assert.equal((await calls(page, 'camera_connect')).length, 3);
  });

  test('unplugging is seen within 3 s, live view is torn down without a command, and reconnecting starts', async (t) => {
    const { page } = await openWithBody(harness, t);
    await page.click('[data-tab="wb"]');
    await page.click('#camLive');
    await advance(page, 200);
    assert.equal(await shown(page, 'gLive'), true);
    await body(page, (b) => b.unplug());
    await clearCalls(page);
    await advance(page, 3000);
    assert.deepEqual(await bar(page), NOT_CONNECTED);
    assert.deepEqual(await calls(page, 'camera_status'), [{}]);
    assert.deepEqual(await calls(page, 'camera_live_view'), []);
    assert.equal(await shown(page, 'gLive'), false);
    assert.equal(await page.evaluate(() => document.getElementById('gLiveImg').hasAttribute('src')), false);
    assert.equal(await text(page, 'camLive'), '▶ Live view');
    await advance(page, 6000);
    assert.equal((await calls(page, 'camera_connect')).length, 1);
  });

  test('a status reply with a message is the thread being busy, not a lost camera', async (t) => {
    const { page } = await openWithBody(harness, t);
    await page.evaluate((reply) => {
      window.__shellReplies.camera_status = reply;
    }, NOT_RESPONDING);
    await advance(page, 9000);
    assert.equal((await calls(page, 'camera_status')).length, 4);
    assert.deepEqual(await bar(page), CONNECTED);
  });

  test('Connect shows the camera thread\'s error; Disconnect lets go', async (t) => {
    const { page } = await openWithBody(harness, t, { attached: false });
    await page.click('[data-tab="exp"]');
    await page.click('#camConnect');
    await settle(page);
    assert.deepEqual(await bar(page), {
      ...NOT_CONNECTED,
      error: 'No camera found. Check it is connected by USB, switched on, and that EOS Utility is closed.',
    });
    assert.equal(await page.evaluate(() => document.getElementById('camConnect').disabled), false);
    await body(page, (b) => b.plug());
    await page.click('#camConnect');
    await settle(page);
    assert.deepEqual(await bar(page), CONNECTED);
    await page.click('#camDisconnect');
    await settle(page);
    assert.deepEqual(await bar(page), NOT_CONNECTED);
    assert.equal(await body(page, (b) => b.session), null);
  });
});

function exposureBar(page) {
  return page.evaluate(() => {
    const on = (id) => !document.getElementById(id).classList.contains('hidden');
    const select = (id) => {
      const el = document.getElementById(id);
      return { shown: on(`${id}Wrap`), value: el.value, labels: [...el.options].map((o) => o.textContent) };
    };
    return {
      group: on('camExposureBar'),
      note: document.getElementById('camExposureNote').textContent,
      iso: select('camIso'),
      aperture: select('camAperture'),
      shutter: select('camShutter'),
      comp: select('camComp'),
    };
  });
}

describe('exposure selects', { concurrency: 4 }, () => {
  test('are filled from the body, each at its current value; an empty list hides only its own select', async (t) => {
    const { page } = await openWithBody(harness, t, {
      exposure: {
        aeMode: 2,
        iso: { choices: [0, 72, 80], current: 80 },
        aperture: { choices: [0x30, 0x38], current: 0x38 },
        shutter: { choices: [], current: 0x70 },
        compensation: { choices: [0xfb, 0, 0x0d], current: 0x0d },
      },
    });
    assert.deepEqual(await exposureBar(page), {
      group: true,
      note: 'Av mode',
      iso: { shown: true, value: '80', labels: ['Auto', 'ISO 100', 'ISO 200'] },
      aperture: { shown: true, value: '56', labels: ['f/5.6', 'f/8'] },
      shutter: { shown: false, value: '', labels: [] },
      comp: { shown: true, value: '13', labels: ['-2/3', '0', '+1 2/3'] },
    });
  });

  test('a body that offers no list at all hides the whole group', async (t) => {
    const none = { choices: [], current: 0 };
    const { page } = await openWithBody(harness, t, {
      exposure: { aeMode: 0, iso: none, aperture: none, shutter: none, compensation: none },
    });
    const shownBar = await exposureBar(page);
    assert.equal(shownBar.group, false);
    assert.equal(shownBar.note, '');
  });

  test('a change is written, and every select is refilled from the reply', async (t) => {
    const { page } = await openWithBody(harness, t);
    await page.click('[data-tab="exp"]');
    await page.evaluate(() => {
      const reply = window.__body.invoke.bind(window.__body);
      // The body drops an aperture from its shutter list, as a mode change would.
      window.__body.invoke = async (name, args) => {
        if (name === 'camera_set_exposure') window.__body.state.exposure.shutter.choices = [0x70, 0x78];
        return reply(name, args);
      };
    });
    await page.selectOption('#camAperture', String(0x38));
    await settle(page);
    assert.deepEqual(await calls(page, 'camera_set_exposure'), [{ setting: 'aperture', value: 0x38 }]);
    assert.equal(await body(page, (b) => b.state.exposure.aperture.current), 0x38);
    const after = await exposureBar(page);
    assert.equal(after.aperture.value, String(0x38));
    assert.deepEqual(after.shutter.labels, ['1/125', '1/250']);
    assert.equal(await page.evaluate(() => document.getElementById('camAperture').disabled), false);
  });

  test('a refused setting shows the camera\'s message and reads the options again', async (t) => {
    const { page } = await openWithBody(harness, t);
    await page.click('[data-tab="exp"]');
    const refusal = 'Setting the ISO: the camera is busy — it may still be saving the last photo, or a menu or image review is open on its screen. Close any menu on the camera, wait a moment and try again.';
    await body(page, (b, r) => b.fail('camera_set_exposure', r), refusal);
    await clearCalls(page);
    await page.selectOption('#camIso', '96');
    await settle(page);
    assert.equal((await bar(page)).error, refusal);
    assert.deepEqual(await calls(page, 'camera_exposure_options'), [{}]);
    assert.equal((await exposureBar(page)).iso.value, '80');
  });

  test('the group sits in the guided strip on the Guided tab and in the camera bar elsewhere', async (t) => {
    const { page } = await openWithBody(harness, t);
    const parent = () => page.evaluate(() => document.getElementById('camExposureBar').parentElement.id);
    assert.equal(await parent(), 'gExpSlot');
    await page.click('[data-tab="exp"]');
    assert.equal(await parent(), 'cameraBar');
  });
});
