'use strict';
// The camera commands from a page, against the simulated body this build drives.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let session;
let home;

before(async () => {
  home = makeHome('camera');
  session = await openProgram(home.env, binary());
});

// What the page gets from one of the program's byte schemes.
const fetchScheme = (scheme) => session.executeAsync(`const done = arguments[1];
  fetch(shell.resourceUrl('latest', arguments[0])).then(async (r) => done({
    status: r.status,
    type: r.headers.get('Content-Type'),
    cache: r.headers.get('Cache-Control'),
    text: r.status === 200 ? null : await r.text(),
    size: r.status === 200 ? (await r.arrayBuffer()).byteLength : 0,
  }), (e) => done({ error: String(e) }));`, [scheme]);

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
  assert.deepEqual(options.aperture.find((c) => c.value === options.apertureCurrent), { value: 56, label: 'f/8' });
  assert.deepEqual(options.shutter.find((c) => c.value === options.shutterCurrent), { value: 112, label: '1/125' });
  assert.equal(options.shootingMode, 'Manual');

  const changed = JSON.parse(await session.replyText('camera_set_exposure', { setting: 'aperture', value: 48 }));
  assert.deepEqual(Object.keys(changed), Object.keys(options));
  const shown = await session.replyWhen('camera_exposure_options', (o) => o.apertureCurrent === 48);
  assert.deepEqual(shown.aperture.find((c) => c.value === shown.apertureCurrent), { value: 48, label: 'f/5.6' });
  assert.equal(await session.replyText('camera_set_exposure', { setting: 'ISO', value: 72 }),
    "!Unknown exposure setting 'ISO'.");
  assert.match(await session.replyText('camera_set_exposure', { setting: 'iso' }), /^!invalid args `value`/);
});

test('white balance applied on the body reads back in its state', async () => {
  await session.replyText('camera_connect');
  assert.equal(await session.replyText('camera_apply_white_balance', { kelvin: 5600, shiftGm: -1, shiftAb: 2 }), 'null');
  assert.deepEqual(await session.replyWhen('camera_white_balance_state', (s) => s.shiftAb === 2),
    { mode: 'Colour temperature', modeCode: 9, kelvin: 5600, nominalKelvin: null, shiftGm: -1, shiftAb: 2 });
  assert.equal(await session.replyText('camera_apply_wb_shift', { shiftGm: 3, shiftAb: 0 }), 'null');
  assert.equal(await session.replyText('camera_set_wb_preset', { preset: 'cloudy' }), '"Cloudy"');
  assert.equal(await session.replyText('camera_white_balance_mode'), '"Cloudy"');
  assert.equal(await session.replyText('camera_white_balance_state'),
    '{"mode":"Cloudy","modeCode":2,"kelvin":null,"nominalKelvin":6000,"shiftGm":3,"shiftAb":0}');
  assert.equal(await session.replyText('camera_set_wb_preset', { preset: 'Cloudy' }),
    "!Unknown white balance preset 'Cloudy'.");
});

test('live view with brighten raises the ISO and records it; off puts it back', async () => {
  await session.replyText('camera_connect');
  await session.replyText('camera_set_exposure', { setting: 'iso', value: 72 });
  const recovery = path.join(home.home, 'Documents', 'Kestrane', '.live-view-iso');

  assert.equal(await session.replyText('camera_live_view', { enabled: true, brighten: true }), 'null');
  assert.equal(fs.readFileSync(recovery, 'utf8'), 'Canon EOS Simulated\n72\n');
  const raised = JSON.parse(await session.replyText('camera_exposure_options'));
  assert.equal(raised.isoCurrent, 72, 'the operator\'s ISO, not the raised one');

  assert.equal(await session.replyText('camera_live_view', { enabled: false }), 'null');
  assert.equal(fs.existsSync(recovery), false);
  assert.equal(JSON.parse(await session.replyText('camera_exposure_options')).isoCurrent, 72);
});

test('the byte schemes answer 404 with their texts while nothing is stored', async () => {
  assert.deepEqual(await fetchScheme('kslive'), { status: 404, type: null, cache: null, text: 'no frame', size: 0 });
  assert.deepEqual(await fetchScheme('ksshot'), { status: 404, type: null, cache: null, text: 'no capture', size: 0 });
});

// The page fetches one answer of a byte scheme: its status, type, size, first
// two bytes and SHA-256.
const fetchDigest = (scheme) => session.executeAsync(`const done = arguments[1];
  fetch(shell.resourceUrl('latest', arguments[0])).then(async (r) => {
    const bytes = new Uint8Array(await r.arrayBuffer());
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    done({ status: r.status, type: r.headers.get('Content-Type'), size: bytes.length,
      start: [bytes[0], bytes[1]], sha: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') });
  }, (e) => done({ error: String(e) }));`, [scheme]);

test('live view frames reach the page over kslive and change between fetches', async () => {
  await session.replyText('camera_connect');
  assert.equal(await session.replyText('camera_live_view', { enabled: true }), 'null');
  let first;
  for (let i = 0; i < 100 && !(first?.status === 200); i += 1) first = await fetchDigest('kslive');
  assert.equal(first.status, 200, JSON.stringify(first));
  assert.equal(first.type, 'image/jpeg');
  assert.deepEqual(first.start, [0xff, 0xd8]);
  let next = first;
  for (let i = 0; i < 100 && next.sha === first.sha; i += 1) next = await fetchDigest('kslive');
  assert.notEqual(next.sha, first.sha, 'a later fetch brings a new frame');
  assert.equal(await session.replyText('camera_live_view', { enabled: false }), 'null');
  assert.equal((await fetchScheme('kslive')).status, 404);
});

test('a shot with no delay lands in the captures folder and ksshot serves the same bytes', async () => {
  await session.replyText('camera_connect');
  const reply = await session.replyText('camera_trigger', { delayMs: 0 });
  assert.ok(!reply.startsWith('!'), reply);
  const shot = JSON.parse(reply);
  assert.deepEqual(Object.keys(shot), ['path', 'filename']);
  assert.match(shot.filename, /\.JPG$/i);
  const captures = path.join(home.home, 'Documents', 'Kestrane', 'captures');
  assert.equal(path.dirname(shot.path), captures);
  assert.match(path.basename(shot.path), new RegExp(`^\\d+-${shot.filename.replace('.', '\\.')}$`));
  const saved = fs.readFileSync(shot.path);
  const served = await fetchDigest('ksshot');
  assert.equal(served.status, 200);
  assert.equal(served.type, 'image/jpeg');
  assert.equal(served.size, saved.length);
  assert.equal(served.sha, require('node:crypto').createHash('sha256').update(saved).digest('hex'));
});
