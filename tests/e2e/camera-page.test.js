'use strict';
// The main page's camera bar against the simulated body, as an operator uses
// it: connect on load, live view, an exposure change, Shoot & sample on the
// White Balance tab and Apply to camera. The steps run in order on one program.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

// Generous: on two busy cores the body's JPEG encode and WebKit's decode are slow.
const WAIT_MS = 90_000;
const MODEL = 'Canon EOS Simulated';
const home = makeHome('camera-page');
let session;

before(async () => {
  // A small photo keeps the shot quick; the default scene is otherwise kept:
  // the body starts on 5600 K under a 5800 K flash.
  const scene = path.join(home.home, 'scene.json');
  fs.writeFileSync(scene, JSON.stringify({ photoWidth: 1600 }));
  session = await openProgram({ ...home.env, KESTRANE_SCENE: scene }, binary());
});

after(() => session?.quit());

const text = (id) => session.execute('return document.getElementById(arguments[0]).textContent', [id]);
const shown = (id) => session.execute('return !document.getElementById(arguments[0]).closest(".hidden")', [id]);
const waitFor = (script) => session.waitFor(script, WAIT_MS);

// The live image once it shows a decoded frame other than `previous`, read in
// one go: the next frame may replace it at any moment.
const liveFrame = (previous = null) => waitFor(`const img = document.getElementById('gLiveImg');
  const src = img.getAttribute('src');
  return img.complete && img.naturalWidth > 0 && src !== ${JSON.stringify(previous)} &&
    { src, width: img.naturalWidth, height: img.naturalHeight, status: document.getElementById('gLiveStatus').textContent };`);

test('the page connects on load and shows the model and the body\'s exposure', async () => {
  await session.click('.tab[data-tab="wb"]');
  await waitFor(`return document.getElementById('camStatus').textContent === '${MODEL}'`);
  assert.equal(await shown('cameraBar'), true);
  assert.equal(await shown('camShoot'), true);
  assert.equal(await session.execute('return document.getElementById("camShoot").disabled'), false);
  assert.equal(await shown('camLive'), true);
  assert.equal(await shown('camConnect'), false);
  await waitFor('return document.getElementById("camExposureNote").textContent === "Manual mode"');
  const selected = await session.execute(`return ['camIso', 'camAperture', 'camShutter']
    .map((id) => document.getElementById(id).selectedOptions[0]?.textContent)`);
  assert.deepEqual(selected, ['ISO 100', 'f/8', '1/125']);
  assert.equal(await shown('camCompWrap'), false, 'no compensation list in M');
});

const isoRecovery = path.join(home.home, 'Documents', 'Kestrane', '.live-view-iso');

test('live view shows the body\'s frames one after another, and stops', async () => {
  await session.click('#camLive');
  const first = await liveFrame();
  assert.match(first.src, /^blob:/);
  assert.deepEqual([first.width, first.height, first.status], [960, 640, 'LIVE']);
  assert.equal(await session.execute('return document.getElementById("gLive").parentElement.id'), 'wbView');
  assert.equal(await shown('gLive'), true);
  assert.equal(await text('camLive'), '■ Stop live view');
  // The page brightens live view on the flash guide: the body's ISO is raised
  // and the operator's noted for its restore.
  assert.equal(fs.readFileSync(isoRecovery, 'utf8'), `${MODEL}\n72\n`);
  const next = await liveFrame(first.src);
  assert.match(next.src, /^blob:/);
  assert.deepEqual([next.width, next.height], [960, 640]);

  await session.click('#camLive');
  await waitFor('return document.getElementById("camLive").textContent === "▶ Live view"');
  assert.equal(await session.execute('return document.getElementById("gLiveImg").getAttribute("src")'), null);
  assert.equal(await shown('gLive'), false);
  const status = await session.executeAsync(`const done = arguments[0];
    fetch(shell.resourceUrl('latest', 'kslive')).then((r) => done(r.status), (e) => done(String(e)));`);
  assert.equal(status, 404, 'the body streams no more');
  assert.equal(fs.existsSync(isoRecovery), false, 'the raised ISO is put back');
  assert.equal(await session.execute('return document.getElementById("camIso").selectedOptions[0]?.textContent'),
    'ISO 100');
});

test('an aperture chosen in the page\'s select reaches the body', async () => {
  await session.click('#camAperture option[value="48"]');
  const onBody = await session.replyWhen('camera_exposure_options', (o) => o.apertureCurrent === 48);
  assert.equal(onBody.apertureCurrent, 48);
  await waitFor(`const select = document.getElementById('camAperture');
    return !select.disabled && select.selectedOptions[0]?.textContent === 'f/5.6'`);
  assert.equal(await shown('camError'), false);
});

const captures = path.join(home.home, 'Documents', 'Kestrane', 'captures');
let reading;

test('Shoot & sample with no delay saves the photo and it is measured on the White Balance tab', async () => {
  const delay = await session.element('#camDelay');
  await session.send('POST', `/element/${delay}/clear`, {});
  await session.send('POST', `/element/${delay}/value`, { text: '0' });
  await session.click('#camShoot');
  await waitFor(`const shoot = document.getElementById('camShoot');
    return !shoot.hasAttribute('aria-busy') && !shoot.disabled`);
  assert.equal(await shown('camError'), false, await text('camError'));
  assert.equal(await text('camStatus'), 'IMG_0001.JPG — saved');
  const files = fs.readdirSync(captures);
  assert.equal(files.length, 1, files.join(', '));
  assert.match(files[0], /^\d+-IMG_0001\.JPG$/);
  assert.deepEqual([...fs.readFileSync(path.join(captures, files[0])).subarray(0, 2)], [0xff, 0xd8]);
  assert.equal(await text('wbBaselineNote'), "starting from the camera's own setting: 5600K, shift 0");
  assert.equal(await shown('wbCanvasWrap'), true);

  // The card is in the middle of the photo.
  await session.clickMiddle('#wbCanvas');
  await waitFor('return /^\\d+K$/.test(document.getElementById("wbKelvin").textContent)');
  const kelvin = Number.parseInt(await text('wbKelvin'), 10);
  const tint = await text('wbTint');
  assert.ok(kelvin >= 5500 && kelvin <= 6100, `${kelvin}K under a 5800 K flash`);
  assert.match(tint, /^(0|[GM]\d)$/);
  assert.equal(await text('wbText'), `Set Custom WB to: ${kelvin}K, Tint ${tint}`);
  assert.equal(await shown('wbApplyRow'), true);
  reading = { kelvin, tint };
});

const gmFromLabel = (label) => (label === '0' ? 0 : (label[0] === 'G' ? 1 : -1) * Number(label.slice(1)));

test('Apply to camera sets the reading on the body', async () => {
  assert.ok(reading, 'needs the reading of the shot');
  await session.click('#wbApply');
  await waitFor('return document.getElementById("wbApplyNote").textContent.startsWith("applied ")');
  assert.equal(await text('wbApplyNote'), `applied ${reading.kelvin}K, tint ${reading.tint}`);
  assert.equal(await shown('camError'), false, await text('camError'));
  const state = await session.replyWhen('camera_white_balance_state', (s) => s.kelvin === reading.kelvin);
  assert.deepEqual(state, {
    mode: 'Colour temperature', modeCode: 9, kelvin: reading.kelvin, nominalKelvin: null,
    shiftGm: gmFromLabel(reading.tint), shiftAb: 0,
  });
  assert.match(await text('wbAppliedNote'),
    new RegExp(`^Source WB: camera is on ${reading.kelvin}K, shift ${reading.tint} · \\d\\d:\\d\\d$`));
});
