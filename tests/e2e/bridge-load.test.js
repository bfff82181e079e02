'use strict';
// The command bridge under sustained traffic: every call is answered exactly
// once, and the program is still there to answer the next.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');
const { callStorm, cameraStorm } = require('./support/bridge-traffic');

const home = makeHome('bridge-load');
let session;

before(async () => {
  // Small photos keep the storm's shots quick.
  const scene = path.join(home.home, 'scene.json');
  fs.writeFileSync(scene, JSON.stringify({ photoWidth: 640 }));
  session = await openProgram({ ...home.env, KESTRANE_SCENE: scene }, binary());
});

after(() => session?.quit());

const platform = { ok: { os: 'linux', windowEffect: false, nativeMenu: false } };

test('300,000 calls, 24 in flight, are each answered once and rightly', async () => {
  const calls = 300_000;
  const storm = await callStorm(session, calls, 24);
  assert.deepEqual({ answered: storm.answered, wrong: storm.wrong, first: storm.first },
    { answered: calls, wrong: 0, first: null });
  assert.deepEqual(await session.invoke('platform_info', {}), platform);
});

test('a storm of camera commands settles every call and leaves the program answering', async () => {
  const storm = await cameraStorm(session, 8_000, 24);
  assert.equal(storm.odd, null);
  assert.equal(storm.settled, storm.started, JSON.stringify(storm.counts));
  assert.ok(storm.counts['camera_trigger ok'] > 0, JSON.stringify(storm.counts));
  assert.deepEqual(await session.invoke('platform_info', {}), platform);
  const status = await session.invoke('camera_status', {});
  assert.equal(typeof status.ok.connected, 'boolean');
});
