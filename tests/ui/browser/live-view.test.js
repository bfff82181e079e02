'use strict';

// Live view against the fake body: its states, the one fetch chain, mirroring
// and the display-only tone curve.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useHarness, openWithBody, advance, calls, body, text, shown, settle } = require('./support/camera.js');

const harness = useHarness();

async function openOnTab(t, bodySettings = {}, options = {}, tab = 'wb') {
  const opened = await openWithBody(harness, t, bodySettings, options);
  await opened.page.click(`[data-tab="${tab}"]`);
  return opened.page;
}

function liveState(page) {
  return page.evaluate(() => {
    const img = document.getElementById('gLiveImg');
    const badge = document.getElementById('gLiveStatus');
    const button = document.getElementById('camLive');
    return {
      button: button.textContent,
      classes: ['live-on', 'live-armed'].filter((c) => button.classList.contains(c)),
      badge: badge.textContent,
      shown: !document.getElementById('gLive').classList.contains('hidden'),
      frame: img.hasAttribute('src') && img.naturalWidth > 0,
    };
  });
}

async function frameLoaded(page) {
  await page.waitForFunction(() => document.getElementById('gLiveImg').naturalWidth > 0);
  await settle(page);
}

describe('live view', { concurrency: 4 }, () => {
  test('starts, waits for the first frame, plays mirrored in the active tab\'s frame, and stops', async (t) => {
    const page = await openOnTab(t, { liveWarmup: 2 }, { initScript: () => window.__body.hold('camera_live_view') });
    await page.click('#camLive');
    await page.click('[data-tab="guide"]');
    assert.equal(await page.evaluate(() => document.getElementById('camLive').disabled), true);
    await body(page, (b) => b.release('camera_live_view'));
    await settle(page);
    assert.deepEqual(await liveState(page), {
      button: '■ Stop live view', classes: ['live-on'], badge: 'Waiting for the camera…', shown: true, frame: false,
    });
    assert.deepEqual(await calls(page, 'camera_live_view'), [{ enabled: true, brighten: true }]);
    await advance(page, 60);
    assert.equal((await liveState(page)).badge, 'Waiting for the camera…');
    await advance(page, 60);
    await frameLoaded(page);
    assert.deepEqual(await liveState(page), {
      button: '■ Stop live view', classes: ['live-on'], badge: 'LIVE', shown: true, frame: true,
    });
    const placed = await page.evaluate(() => ({
      parent: document.getElementById('gLive').parentElement.id,
      transform: getComputedStyle(document.getElementById('gLiveImg')).transform,
    }));
    assert.deepEqual(placed, { parent: 'gView', transform: 'matrix(-1, 0, 0, 1, 0, 0)' });
    await page.click('[data-tab="wb"]');
    await page.click('#camLive');
    await settle(page);
    assert.deepEqual(await liveState(page), {
      button: '▶ Live view', classes: [], badge: 'LIVE', shown: false, frame: false,
    });
    const fetches = await body(page, (b) => b.live.fetches);
    await advance(page, 1000);
    assert.equal(await body(page, (b) => b.live.fetches), fetches);
  });

  test('moves with the tabs and titles the guided frame while it plays', async (t) => {
    const page = await openOnTab(t, {}, {}, 'guide');
    await page.click('#gLiveToggle');
    await page.click('#gLiveToggle');
    await settle(page);
    const where = () => page.evaluate(() => ({
      parent: document.getElementById('gLive').parentElement.id,
      title: document.getElementById('gViewTitle').textContent,
    }));
    assert.deepEqual(await where(), { parent: 'gView', title: 'Live view — line the card up' });
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-guide-live')), '1');
    await page.click('[data-tab="exp"]');
    assert.equal((await where()).title, 'Test photo');
  });

  test('a refused start shows why and leaves the frame hidden', async (t) => {
    const page = await openOnTab(t);
    await body(page, (b) => b.fail('camera_live_view', 'Enabling live view: the camera is busy.'));
    await page.click('#camLive');
    await settle(page);
    assert.deepEqual(await liveState(page), {
      button: '▶ Live view', classes: [], badge: 'LIVE', shown: false, frame: false,
    });
    assert.equal(await text(page, 'camError'), 'Enabling live view: the camera is busy.');
  });

  test('a refused stop keeps live view playing and says so, and can be stopped again', async (t) => {
    const page = await openOnTab(t, { isoRestore: 'refused' });
    await page.click('#camLive');
    await advance(page, 100);
    await frameLoaded(page);
    await page.click('#camLive');
    await settle(page);
    assert.equal(
      await text(page, 'camError'),
      'Could not put the ISO back to ISO 200 after live view, so no photo was taken. Check the camera\'s ISO before shooting.',
    );
    const state = await liveState(page);
    assert.equal(state.button, '■ Stop live view');
    assert.equal(state.shown, true);
    const fetches = await body(page, (b) => b.live.fetches);
    await advance(page, 200);
    assert.ok((await body(page, (b) => b.live.fetches)) > fetches, 'frames keep coming while the body streams');
    await body(page, (b) => {
      b.state.isoRestore = 'ok';
    });
    await page.click('#camLive');
    await settle(page);
    assert.equal((await liveState(page)).button, '▶ Live view');
    assert.equal(await shown(page, 'camError'), false);
  });

  test('bursts of off and on never run two fetches at once or put a stale frame back', async (t) => {
    const page = await openOnTab(t, { liveFetchMs: 100 });
    for (let i = 0; i < 3; i += 1) {
      await page.click('#camLive');
      await settle(page);
      await advance(page, 30);
      await page.click('#camLive');
      await settle(page);
    }
    await advance(page, 500);
    assert.equal(await body(page, (b) => b.live.maxInFlight), 1);
    assert.equal(await body(page, (b) => b.live.inFlight), 0);
    assert.deepEqual(await liveState(page), {
      button: '▶ Live view', classes: [], badge: 'Starting…', shown: false, frame: false,
    });
    await page.click('#camLive');
    await settle(page);
    await advance(page, 100);
    await frameLoaded(page);
    await advance(page, 1000);
    assert.equal(await body(page, (b) => b.live.maxInFlight), 1);
    // One fetch every 100 ms plus the 60 ms pause: a second chain would double it.
    const fetches = await body(page, (b) => b.live.fetches);
    await advance(page, 1600);
    assert.equal((await body(page, (b) => b.live.fetches)) - fetches, 10);
  });

  test('the bright live view setting raises or restores the ISO while live view plays', async (t) => {
    const page = await openOnTab(t, { exposure: { iso: { choices: [72, 80, 96, 112, 120], current: 80 } } });
    await page.click('#camLive');
    await settle(page);
    assert.equal(await body(page, (b) => b.state.exposure.iso.current), 120);
    await page.evaluate(() => document.getElementById('gBrightLive').click());
    await settle(page);
    assert.deepEqual((await calls(page, 'camera_live_view')).at(-1), { enabled: true, brighten: false });
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-bright-live')), '0');
    assert.equal(await body(page, (b) => b.state.exposure.iso.current), 80);
    await page.click('#camLive');
    await page.click('#camLive');
    await settle(page);
    assert.deepEqual((await calls(page, 'camera_live_view')).at(-1), { enabled: true, brighten: false });
  });

  test('frame URLs are freed once a newer frame is on screen, and all of them when live view stops', async (t) => {
    const page = await openOnTab(t);
    await page.evaluate(() => {
      window.__urls = { made: 0, freed: 0 };
      const create = URL.createObjectURL;
      const revoke = URL.revokeObjectURL;
      URL.createObjectURL = (blob) => {
        window.__urls.made += 1;
        return create(blob);
      };
      URL.revokeObjectURL = (url) => {
        window.__urls.freed += 1;
        revoke(url);
      };
    });
    await page.click('#camLive');
    for (let i = 0; i < 5; i += 1) {
      await advance(page, 60);
      await frameLoaded(page);
    }
    const playing = await page.evaluate(() => window.__urls);
    assert.equal(playing.freed, playing.made - 1);
    await page.click('#camLive');
    await settle(page);
    const stopped = await page.evaluate(() => window.__urls);
    assert.equal(stopped.freed, stopped.made);
  });
});

describe('live tone', { concurrency: 4 }, () => {
  const DARK = { width: 96, height: 64, rgb: [4, 4, 4], card: { x: 0.3, y: 0.3, w: 0.3, h: 0.3, rgb: [22, 22, 22] } };
  const FULL = { width: 96, height: 64, rgb: [0, 0, 0], card: { x: 0, y: 0, w: 0.6, h: 1, rgb: [255, 255, 255] } };

  async function toneAfterFrames(t, frame, frames) {
    const page = await openOnTab(t, { liveFrame: frame });
    await page.click('#camLive');
    for (let i = 0; i < frames; i += 1) {
      await advance(page, 60);
      await frameLoaded(page);
    }
    return page.evaluate(() => ({
      filter: document.getElementById('gLiveImg').style.filter,
      table: document.getElementById('liveToneG').getAttribute('tableValues').split(' '),
    }));
  }

  test('a dark frame is levelled through the tone filter with a 64-entry table', async (t) => {
    const tone = await toneAfterFrames(t, DARK, 1);
    assert.equal(tone.filter, 'url("#liveTone")');
    assert.equal(tone.table.length, 64);
    assert.ok(tone.table.every((v) => /^\d\.\d{4}$/.test(v)), tone.table.join(' '));
    assert.equal(tone.table.at(-1), '1.0000');
    assert.equal(tone.table[0], '0.0000');
  });

  test('a frame that already spans the range is shown as it is', async (t) => {
    const tone = await toneAfterFrames(t, FULL, 1);
    assert.equal(tone.filter, '');
    assert.deepEqual(tone.table, ['0', '1']);
  });
});
