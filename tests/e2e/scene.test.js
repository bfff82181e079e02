'use strict';
// The simulated body photographs what its scene file says, read again between
// shots, as a test harness drives it.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let session;
let sceneFile;

// Flash only, so that a flash level is the whole exposure.
const writeScene = (flashLevel) =>
  fs.writeFileSync(sceneFile, JSON.stringify({ photoWidth: 960, flash: { level: flashLevel }, ambient: { level: -20 } }));

before(async () => {
  const home = makeHome('scene');
  sceneFile = path.join(home.home, 'scene.json');
  writeScene(-1.3);
  session = await openProgram({ ...home.env, KESTRANE_SCENE: sceneFile }, binary());
});

after(() => session?.quit());

// The linear luminance of the middle of the latest photo (the card), measured
// in the page with its own colour module.
const cardLuminance = () => session.executeAsync(`const done = arguments[0];
  fetch(shell.resourceUrl('latest', 'ksshot')).then((r) => r.blob()).then(createImageBitmap).then((bitmap) => {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const w = bitmap.width;
    const h = bitmap.height;
    const card = KS.sampleRect(context, w * 0.45, h * 0.45, w * 0.55, h * 0.55, w, h);
    done(KS.luminanceLinear(card.r, card.g, card.b));
  }, (e) => done(String(e)));`);

const shoot = async () => {
  const reply = await session.replyText('camera_trigger', { delayMs: 0 });
  assert.ok(!reply.startsWith('!'), reply);
  return cardLuminance();
};

test('a photo taken after the flash is turned up one stop reads one stop brighter', async () => {
  assert.equal(JSON.parse(await session.replyText('camera_connect')).connected, true);
  const before = await shoot();
  writeScene(-0.3);
  const after = await shoot();
  assert.equal(typeof before, 'number', String(before));
  assert.ok(Math.abs(Math.log2(after / before) - 1) <= 0.1, `${before} then ${after}`);
});
