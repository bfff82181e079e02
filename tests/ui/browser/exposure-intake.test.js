'use strict';

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, useHarness } = require('./support/browser.js');
const { clickAt, loadImage, logCalls, shown, text } = require('./support/frames.js');
const { flatPng } = require('./support/png.js');

const harness = useHarness({ handles: true });

const START = new Date('2026-03-10T12:00:00Z');

async function open(t, { tab = 'exp', ...options } = {}) {
  const { page, context, pageErrors } = await openPage(harness(), { clock: { time: START }, ...options });
  t.after(() => context.close());
  t.after(() => assert.deepEqual(pageErrors.map(String), []));
  await page.clock.pauseAt(new Date(START.getTime() + 60_000));
  await page.click(`.tab[data-tab="${tab}"]`);
  return page;
}

const NOTE_TAIL = 'Camera picture styles roll off highlights there, so this reads low and tends to overexpose. ';
const BRIGHTENERS = 'Most printer paper also contains brighteners that glow blue under flash, so white balance comes out slightly too warm. ';
const GREY_BEST = 'An 18% grey card is the most accurate target.';

describe('metering target', { concurrency: 4 }, () => {
  const cases = [
    ['grey18', null, ''],
    ['skin', null, ''],
    ['white90', null, `A 90% white card meters at 243/255 — only 12 levels below clipping. ${NOTE_TAIL}${GREY_BEST}`],
    ['paper', null, `A White printer paper meters at 241/255 — only 14 levels below clipping. ${NOTE_TAIL}${BRIGHTENERS}${GREY_BEST}`],
    ['custom', '50', ''],
    ['custom', '51', `A 51% reflectance meters at 189/255 — only 66 levels below clipping. ${NOTE_TAIL}${GREY_BEST}`],
  ];
  test('each target shows its clipping note, or none, and is kept with the reflectance', async (t) => {
    const page = await open(t);
    for (const [key, reflectance, note] of cases) {
      await page.selectOption('#expTarget', key);
      if (reflectance) await page.fill('#expReflect', reflectance);
      assert.equal(await text(page, 'expTargetNote'), note, `${key} ${reflectance ?? ''}`);
      assert.equal(await shown(page, 'expTargetNote'), note !== '', key);
      assert.equal(await shown(page, 'expReflectWrap'), key === 'custom', key);
    }
    const stored = await page.evaluate(() => [localStorage.getItem('ks-exp-target'), localStorage.getItem('ks-exp-reflect')]);
    assert.deepEqual(stored, ['custom', '51']);
    for (const typed of ['0', '101', '']) await page.fill('#expReflect', typed);
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-exp-reflect')), '51');
  });
});

describe('stored metering target', { concurrency: 4 }, () => {
  const cases = [
    [{ 'ks-exp-target': 'custom', 'ks-exp-reflect': '62.5' }, 'custom', '62.5'],
    [{ 'ks-exp-target': 'custom', 'ks-exp-reflect': '500' }, 'custom', '90'],
    [{ 'ks-exp-target': 'gray', 'ks-exp-reflect': 'lots' }, 'grey18', '90'],
  ];
  for (const [storage, key, reflectance] of cases) {
    test(`${JSON.stringify(storage)} restores ${key} at ${reflectance}%`, async (t) => {
      const page = await open(t, { storage });
      assert.deepEqual(
        await page.evaluate(() => [document.getElementById('expTarget').value, document.getElementById('expReflect').value]),
        [key, reflectance],
      );
    });
  }
});

describe('exposure readings', { concurrency: 4 }, () => {
  test('a grey card at 118 is on target and logged with its signed stops', async (t) => {
    const page = await open(t);
    assert.equal(await loadImage(page, 'exp', { w: 400, h: 300, fill: [118, 118, 118] }), true);
    assert.equal(await shown(page, 'dropzone'), false);
    await clickAt(page, 'expCanvas', 0.5, 0.5);
    assert.equal(await text(page, 'expLuma'), '118 / 255');
    assert.equal(await text(page, 'expEv'), '+0.0 EV');
    assert.equal(await text(page, 'expText'), 'Exposure is on target.');
    assert.equal(await text(page, 'expDetail'), 'Sampled 118/255 · target ≈ 118/255 (18% grey card)');
    assert.equal(await shown(page, 'expWarn'), false);
    await page.clock.runFor(400);
    const [call] = await logCalls(page);
    assert.match(call.rows[0], /^2026-03-10T12:01:00\.\d{3}Z,exposure,,,18% grey card,118,118,118,,,,,,\+0\.0,118,$/);
    // Another target re-reads the sample without a new row.
    await page.selectOption('#expTarget', 'skin');
    assert.equal(await text(page, 'expEv'), '+0.7 EV');
    assert.equal(await text(page, 'logCount'), '1');
  });

  test('a clipped white card against a bright target gives no stops and says so', async (t) => {
    const page = await open(t, { storage: { 'ks-exp-target': 'white90' } });
    await loadImage(page, 'exp', { w: 400, h: 300, fill: [255, 255, 255] });
    await clickAt(page, 'expCanvas', 0.5, 0.5);
    assert.equal(await text(page, 'expEv'), '—');
    assert.equal(await text(page, 'expWarn'), 'Clipped against a bright target — no reading is possible. Reduce flash by ⅓–1 stop and re-shoot.');
    await page.clock.runFor(400);
    const [call] = await logCalls(page);
    assert.match(call.rows[0], /,exposure,,,90% white card,255,255,255,,,,,,,255,unreliable: Sample is clipped — reading unusable\. Reduce flash and re-shoot\.$/);
  });

  test('a double-click drops the photo, shows the drop area and forgets the reading', async (t) => {
    const page = await open(t);
    await loadImage(page, 'exp', { w: 400, h: 300, fill: [60, 60, 60] });
    await page.dblclick('#expCanvas');
    assert.equal(await shown(page, 'dropzone'), true);
    await page.selectOption('#expTarget', 'skin');
    assert.equal(await text(page, 'logCount'), '2');
    assert.equal(await text(page, 'expDetail'), 'Sampled 60/255 · target ≈ 118/255 (18% grey card)');
  });
});

describe('intake', { concurrency: 4 }, () => {
  const paste = (page, spec) => page.evaluate(async (s) => window.__paste(await window.__makeImage(s)), spec);
  const size = (page, tab) => page.evaluate((which) => window.__samplers[which]().size(), tab);
  const loaded = (page, tab, w) => page.waitForFunction(([which, width]) => window.__samplers[which]().size()?.w === width, [tab, w]);

  test('a paste twice within 600 ms loads once', async (t) => {
    const page = await open(t);
    assert.equal(await paste(page, { w: 400, h: 300 }), true);
    await loaded(page, 'exp', 400);
    await paste(page, { w: 800, h: 600 });
    await page.clock.runFor(599);
    await paste(page, { w: 640, h: 480 });
    assert.deepEqual(await size(page, 'exp'), { w: 400, h: 300 });
    await page.clock.runFor(1);
    await paste(page, { w: 600, h: 400 });
    await loaded(page, 'exp', 600);
  });

  test('the catcher holds the focus from the first frame on', async (t) => {
    const clock = { time: START, pauseAt: new Date(START.getTime() + 60_000) };
    const { page, context } = await openPage(harness(), { clock });
    t.after(() => context.close());
    assert.equal(await page.evaluate(() => document.activeElement.id), '');
    await page.clock.runFor(16);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'pasteCatcher');
  });

  test('the catcher takes the focus back after a click; a paste without an image is left to the web view', async (t) => {
    const page = await open(t);
    assert.equal(await page.evaluate(() => document.activeElement.className), 'tab active');
    await page.clock.runFor(1);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'pasteCatcher');
    await page.click('#expTarget');
    await page.keyboard.press('Escape');
    await page.clock.runFor(1);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'expTarget');
    const prevented = await page.evaluate(() => {
      document.getElementById('pasteCatcher').textContent = 'stale';
      const data = new DataTransfer();
      data.setData('text/plain', 'hello');
      const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
      document.activeElement.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, false);
    assert.equal(await text(page, 'pasteCatcher'), '');
  });

  test('a drag across child elements keeps the overlay; leaving the window or dropping takes it down', async (t) => {
    const page = await open(t);
    const active = () => page.evaluate(() => document.body.classList.contains('drag-active'));
    const fire = (type, id) => page.evaluate(([ty, el]) => {
      const target = el ? document.getElementById(el) : document.body;
      target.dispatchEvent(new DragEvent(ty, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }));
    }, [type, id]);
    await fire('dragenter');
    await fire('dragenter', 'expView');
    await fire('dragleave');
    assert.equal(await active(), true);
    await fire('dragenter', 'dropzone');
    await fire('dragleave', 'expView');
    assert.equal(await active(), true);
    await fire('dragleave', 'dropzone');
    assert.equal(await active(), false);
    await fire('dragleave');
    await fire('dragenter');
    await fire('dragenter', 'expView');
    await fire('drop', 'expView');
    assert.equal(await active(), false);
  });

  test('a drop goes to the frame of the tab it lands on and leaves the other tabs\' photos alone', async (t) => {
    const page = await open(t);
    await page.evaluate(async () => window.__drop(await window.__makeImage({ w: 400, h: 300 })));
    await loaded(page, 'exp', 400);
    await page.clock.runFor(600);
    await page.click('.tab[data-tab="wb"]');
    await page.evaluate(async () => window.__drop(await window.__makeImage({ w: 800, h: 600 })));
    await loaded(page, 'wb', 800);
    assert.deepEqual(await size(page, 'exp'), { w: 400, h: 300 });
    await page.clock.runFor(600);
    await page.click('.tab[data-tab="guide"]');
    await page.evaluate(async () => window.__drop(await window.__makeImage({ w: 640, h: 480 })));
    await loaded(page, 'guide', 640);
    assert.deepEqual([await size(page, 'exp'), await size(page, 'wb')], [{ w: 400, h: 300 }, { w: 800, h: 600 }]);
  });

  test('Choose file… loads straight into the Exposure frame, the same file again too', async (t) => {
    const page = await open(t);
    const png = await flatPng(300, 200, [90, 90, 90]);
    const file = { name: 'card.png', mimeType: 'image/png', buffer: png };
    const chooser = page.waitForEvent('filechooser');
    await page.click('#fileBtn');
    await (await chooser).setFiles(file);
    await loaded(page, 'exp', 300);
    assert.equal(await page.evaluate(() => document.getElementById('fileInput').value), '');
    await page.dblclick('#expCanvas');
    await page.setInputFiles('#fileInput', file);
    await loaded(page, 'exp', 300);
  });

  test('a bad file dropped on the Exposure tab shows the message there', async (t) => {
    const page = await open(t);
    await page.evaluate(() => window.__drop(window.__makeFile([1, 2, 3], 'IMG_1.CR3', '')));
    await page.waitForFunction(() => !document.getElementById('expWarn').classList.contains('hidden'));
    assert.equal(await text(page, 'expWarn'), 'That isn’t an image file. (RAW is not supported.)');
    assert.equal(await shown(page, 'dropzone'), true);
  });
});
