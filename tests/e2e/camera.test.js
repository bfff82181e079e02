'use strict';
// The camera commands from a page, against the simulated body this build drives.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let session;

before(async () => {
  session = await openProgram(makeHome('camera').env, binary());
});

after(() => session?.quit());

test('connect, status and disconnect reach the simulated body', async () => {
  const connected = '{"connected":true,"model":"Canon EOS Simulated","message":"","supported":true}';
  assert.equal(await session.replyText('camera_connect'), connected);
  assert.equal(await session.replyText('camera_status'), connected);
  assert.equal(await session.replyText('camera_disconnect'), 'null');
  const after = JSON.parse(await session.replyText('camera_status'));
  assert.equal(after.connected, false);
});

test('camera commands read their arguments before the camera thread is involved', async () => {
  assert.match(await session.replyText('camera_connect', []), /^!invalid arguments/);
  assert.match(await session.replyText('camera_Connect'), /^!command camera_Connect not found$/);
});

test('many commands at once each get their reply', async () => {
  const replies = await session.executeAsync(`const done = arguments[0];
    const calls = [];
    for (let i = 0; i < 40; i += 1) {
      calls.push(shell.invoke(i % 2 ? 'camera_status' : 'camera_connect').then(() => 'ok', String));
    }
    Promise.all(calls).then(done);`);
  assert.equal(replies.length, 40);
  assert.ok(replies.every((r) => r === 'ok'), JSON.stringify(replies));
});

test('exposure options carry the labels and a change reads back', async () => {
  assert.equal(await session.replyText('camera_connect').then((t) => JSON.parse(t).connected), true);
  const options = JSON.parse(await session.replyText('camera_exposure_options'));
  assert.deepEqual(Object.keys(options), ['iso', 'isoCurrent', 'aperture', 'apertureCurrent', 'shutter',
    'shutterCurrent', 'compensation', 'compensationCurrent', 'shootingMode']);
  assert.deepEqual(options.iso.slice(0, 3), [
    { value: 0, label: 'Auto' }, { value: 72, label: 'ISO 100' }, { value: 75, label: 'ISO 125' }]);
  assert.equal(options.isoCurrent, 72);
  assert.deepEqual(options.aperture.find((c) => c.value === options.apertureCurrent), { value: 48, label: 'f/5.6' });
  assert.deepEqual(options.shutter.find((c) => c.value === options.shutterCurrent), { value: 112, label: '1/125' });
  assert.equal(options.shootingMode, 'Manual');

  const changed = JSON.parse(await session.replyText('camera_set_exposure', { setting: 'aperture', value: 56 }));
  assert.equal(changed.apertureCurrent, 56);
  assert.equal(JSON.parse(await session.replyText('camera_exposure_options')).apertureCurrent, 56);
  assert.equal(await session.replyText('camera_set_exposure', { setting: 'ISO', value: 72 }),
    "!Unknown exposure setting 'ISO'.");
  assert.match(await session.replyText('camera_set_exposure', { setting: 'iso' }), /^!invalid args `value`/);
});

test('white balance applied on the body reads back in its state', async () => {
  await session.replyText('camera_connect');
  assert.equal(await session.replyText('camera_apply_white_balance', { kelvin: 5600, shiftGm: -1, shiftAb: 2 }), 'null');
  assert.equal(await session.replyText('camera_white_balance_state'),
    '{"mode":"Colour temperature","modeCode":9,"kelvin":5600,"nominalKelvin":null,"shiftGm":-1,"shiftAb":2}');
  assert.equal(await session.replyText('camera_apply_wb_shift', { shiftGm: 3, shiftAb: 0 }), 'null');
  assert.equal(await session.replyText('camera_set_wb_preset', { preset: 'cloudy' }), '"Cloudy"');
  assert.equal(await session.replyText('camera_white_balance_mode'), '"Cloudy"');
  assert.equal(await session.replyText('camera_white_balance_state'),
    '{"mode":"Cloudy","modeCode":2,"kelvin":null,"nominalKelvin":6000,"shiftGm":3,"shiftAb":0}');
  assert.equal(await session.replyText('camera_set_wb_preset', { preset: 'Cloudy' }),
    "!Unknown white balance preset 'Cloudy'.");
});
