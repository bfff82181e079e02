'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, startHarness, waitForStartUp } = require('./support/browser.js');
const { canvasBox, clickAt, loadImage, shown, text } = require('./support/frames.js');
const { flatPng } = require('./support/png.js');

let harness;
before(async () => {
  harness = await startHarness({ handles: true });
});
after(async () => {
  await harness?.close();
});

async function open(t, options = {}) {
  const { page, context, pageErrors } = await openPage(harness, options);
  t.after(() => context.close());
  t.after(() => assert.deepEqual(pageErrors.map(String), []));
  await page.click('.tab[data-tab="wb"]');
  return { page, context };
}

const GREY = { w: 400, h: 300, fill: [128, 128, 128] };
const samples = async (page) => Number(await text(page, 'logCount'));
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('ks-wb-selection')));

// Screen pixels per canvas (backing-store) pixel.
async function screenPerCanvasPx(page) {
  const box = await canvasBox(page, 'wbCanvas');
  return box.width / (await page.evaluate(() => document.getElementById('wbCanvas').width));
}

async function dragBy(page, canvasPx, { shift = false } = {}) {
  const box = await canvasBox(page, 'wbCanvas');
  const step = canvasPx * (await screenPerCanvasPx(page));
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + step, y + step / 2, { steps: 3 });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}

async function wheelTo(page, notches) {
  const box = await canvasBox(page, 'wbCanvas');
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let i = 0; i < notches; i += 1) {
    await page.mouse.wheel(0, -400);
    await page.waitForFunction((n) => document.getElementById('wbZoomLabel').textContent === `${2 ** n * 100}%`, i + 1);
  }
}

describe('pointer gestures', { concurrency: 4 }, () => {
  test('a click is a point, a 4-canvas-pixel drag a box, at 1× and at 8×', async (t) => {
    const { page } = await open(t);
    await loadImage(page, 'wb', GREY);
    const cases = [
      [3.6, false],
      [4.2, true],
    ];
    for (const zoomed of [false, true]) {
      if (zoomed) await wheelTo(page, 3);
      for (const [px, box] of cases) {
        const before = await samples(page);
        await dragBy(page, px);
        assert.equal(await samples(page), before + 1, `${px} px at ${zoomed ? 8 : 1}×`);
        assert.equal((await stored(page)).box, box, `${px} px at ${zoomed ? 8 : 1}×`);
      }
    }
    assert.equal(await text(page, 'wbZoomLabel'), '800%');
  });

  test('Shift-drag boxes at 1× and pans at 2×, where it samples nothing', async (t) => {
    const { page } = await open(t);
    await loadImage(page, 'wb', GREY);
    await dragBy(page, 40, { shift: true });
    assert.equal((await stored(page)).box, true);
    assert.equal(await samples(page), 1);
    await page.click('#wbZoomFit');
    await wheelTo(page, 1);
    const kept = await stored(page);
    await dragBy(page, 40, { shift: true });
    assert.equal(await samples(page), 1);
    assert.deepEqual(await stored(page), kept);
    assert.equal(await text(page, 'wbZoomLabel'), '200%');
  });

  test('a pinch zooms; lifting one finger and then the other never samples', async (t) => {
    const { page, context } = await open(t, { contextOptions: { hasTouch: true } });
    await loadImage(page, 'wb', GREY);
    const box = await canvasBox(page, 'wbCanvas');
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const at = (dx, id) => ({ x: cx + dx, y: cy, id });
    await touch('touchStart', [at(-20, 1)]);
    await touch('touchStart', [at(-20, 1), at(20, 2)]);
    await touch('touchMove', [at(-60, 1), at(60, 2)]);
    await touch('touchEnd', [at(60, 2)]);
    await touch('touchMove', [at(90, 2)]);
    await touch('touchEnd', []);
    assert.equal(await text(page, 'wbZoomLabel'), '300%');
    assert.equal(await samples(page), 0);
    assert.equal(await stored(page), null);
  });

  test('the two clicks of a double-click are each a sample before the reset drops photo and spot', async (t) => {
    const { page } = await open(t);
    await loadImage(page, 'wb', GREY);
    await page.dblclick('#wbCanvas');
    assert.equal(await samples(page), 2);
    assert.equal(await shown(page, 'wbCanvasWrap'), false);
    assert.equal(await shown(page, 'wbZoomBar'), false);
    assert.equal(await shown(page, 'wbIntroHint'), true);
    assert.equal(await shown(page, 'wbClearArea'), false);
    assert.equal(await stored(page), null);
  });

  test('a double-click on a camera photo keeps it and warns', async (t) => {
    const { page } = await open(t);
    await page.evaluate(async (s) => window.__samplers.wb().loadFile(await window.__makeImage(s), null, 'camera'), GREY);
    await page.dblclick('#wbCanvas');
    assert.equal(await shown(page, 'wbCanvasWrap'), true);
    assert.equal(await text(page, 'wbWarn'), 'Kept the camera frame — shoot again to replace it.');
  });
});

describe('kept selection', { concurrency: 4 }, () => {
  test('survives a 4:3 photo and a reload, is dropped with its stored copy by a 3:2 photo, and Clear area forgets it', async (t) => {
    const { page } = await open(t);
    await loadImage(page, 'wb', GREY);
    await clickAt(page, 'wbCanvas', 0.25, 0.25);
    assert.equal(await shown(page, 'wbClearArea'), true);
    await loadImage(page, 'wb', { w: 804, h: 600, fill: [100, 100, 100] });
    assert.equal(await samples(page), 2);
    assert.equal(await text(page, 'wbRgb'), '100, 100, 100');

    await page.reload();
    await waitForStartUp(page);
    await page.click('.tab[data-tab="wb"]');
    assert.equal(await shown(page, 'wbClearArea'), true);
    await loadImage(page, 'wb', { w: 800, h: 600, fill: [90, 90, 90] });
    assert.equal(await text(page, 'wbRgb'), '90, 90, 90');

    await loadImage(page, 'wb', { w: 600, h: 400, fill: [70, 70, 70] });
    assert.equal(await text(page, 'wbRgb'), '90, 90, 90');
    assert.equal(await shown(page, 'wbClearArea'), false);
    assert.equal(await stored(page), null);

    await clickAt(page, 'wbCanvas', 0.5, 0.5);
    assert.equal(await shown(page, 'wbClearArea'), true);
    await page.click('#wbClearArea');
    assert.equal(await shown(page, 'wbClearArea'), false);
    assert.equal(await stored(page), null);
  });

  test('a point averages 1 % of the short side, at least the sample size', async (t) => {
    const { page } = await open(t);
    // A 40 × 40 patch on 6000 × 4000 reaches from the dark half into the light one.
    const card = { x0: 0.5, y0: 0, x1: 1, y1: 1, rgb: [200, 200, 200] };
    await loadImage(page, 'wb', { w: 6000, h: 4000, fill: [100, 100, 100], card });
    await page.evaluate(() => localStorage.setItem('ks-wb-selection', JSON.stringify({ box: false, fx: 0.5, fy: 0.5, aspect: 1.5 })));
    await page.reload();
    await waitForStartUp(page);
    await page.click('.tab[data-tab="wb"]');
    await loadImage(page, 'wb', { w: 6000, h: 4000, fill: [100, 100, 100], card });
    assert.equal(await text(page, 'wbRgb'), '150, 150, 150');
    assert.equal(await page.evaluate(() => document.getElementById('wbCanvas').width), 1100);
  });

  test('a stored selection that does not parse is none', async (t) => {
    const { page } = await open(t, { storage: { 'ks-wb-selection': '{"box":true' } });
    assert.equal(await shown(page, 'wbClearArea'), false);
    await loadImage(page, 'wb', GREY);
    assert.equal(await samples(page), 0);
  });
});

describe('bad files', { concurrency: 4 }, () => {
  const cases = [
    ['a zero-byte file', [], 'empty.jpg', 'image/jpeg', 'Could not decode that image.'],
    ['a text file named .jpg', [...Buffer.from('not a photo')], 'notes.jpg', 'image/jpeg', 'Could not decode that image.'],
    ['a truncated JPEG', [0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46], 'cut.jpg', 'image/jpeg', 'Could not decode that image.'],
    ['a text file', [...Buffer.from('hello')], 'notes.txt', 'text/plain', 'That isn’t an image file. (RAW is not supported.)'],
    ['a RAW file', [1, 2, 3], 'IMG_0001.CR3', '', 'That isn’t an image file. (RAW is not supported.)'],
  ];
  for (const [name, bytes, fileName, type, message] of cases) {
    test(`${name} keeps the shown photo and its origin and says why`, async (t) => {
      const { page } = await open(t);
      await page.evaluate(async (s) => window.__samplers.wb().loadFile(await window.__makeImage(s), null, 'camera'), GREY);
      const ok = await page.evaluate(
        ([b, n, ty]) => window.__samplers.wb().loadFile(window.__makeFile(b, n, ty), (text) => { window.__lastError = text; }),
        [bytes, fileName, type],
      );
      assert.equal(ok, false);
      assert.equal(await page.evaluate(() => window.__lastError), message);
      assert.deepEqual(await page.evaluate(() => window.__samplers.wb().size()), { w: 400, h: 300 });
      // Still the camera's photo: a double-click keeps it.
      await page.dblclick('#wbCanvas');
      assert.equal(await shown(page, 'wbCanvasWrap'), true);
    });
  }

  test('an image with an alpha channel is sampled', async (t) => {
    const { page } = await open(t);
    assert.equal(await loadImage(page, 'wb', { w: 300, h: 200, fill: [128, 128, 128], alpha: 0.5 }), true);
    await clickAt(page, 'wbCanvas', 0.5, 0.5);
    assert.equal(await samples(page), 1);
  });

  test('a 20000 × 20000 PNG past what the engine can hold is refused; the tab keeps working', async (t) => {
    const { page } = await open(t);
    await loadImage(page, 'wb', GREY);
    const png = (await flatPng(20000, 20000, [128, 128, 128])).toString('base64');
    const ok = await page.evaluate(async (data) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      return window.__samplers.wb().loadFile(new File([bytes], 'huge.png', { type: 'image/png' }), (text) => {
        window.__lastError = text;
      });
    }, png);
    assert.equal(ok, false);
    assert.equal(await page.evaluate(() => window.__lastError), 'Could not decode that image.');
    assert.deepEqual(await page.evaluate(() => window.__samplers.wb().size()), { w: 400, h: 300 });
    await clickAt(page, 'wbCanvas', 0.5, 0.5);
    assert.equal(await samples(page), 1);
  });
});
