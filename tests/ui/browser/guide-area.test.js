'use strict';

// The card area on the guided photo: reused, refused when the card moved,
// cleared, held, remembered across a reload; and guided photos kept from
// outside files.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { advance, body, calls, settle } = require('./support/camera.js');
const { clickPhoto, guideState, openGuide, press, untilIdle, useGuideHarness } = require('./support/guide/harness.js');

const holder = useGuideHarness();
// Exposure on target, and a cool light, so the white balance asks to apply.
const COOL = { flash: { level: -2, kelvin: 5000, duv: 0 }, ambient: { level: -12 } };
const CENTRE = { fx0: 0.45, fy0: 0.45, fx1: 0.55, fy1: 0.55 };
const storedLock = (region, aspect = 1.5) => JSON.stringify({ region, aspect });

const overlay = (page) =>
  page.evaluate(() => ({
    lock: window.__guide.lock,
    stored: localStorage.getItem('ks-guide-lock'),
    clear: document.getElementById('gClearArea').classList.contains('hidden') ? 'hidden' : document.getElementById('gClearArea').disabled ? 'disabled' : 'usable',
    awaiting: document.querySelector('.awaiting-select') !== null,
  }));

describe('guided card area', { concurrency: 4 }, () => {
  test('a remembered area is offered as Same spot and a moved card is asked for again', async (t) => {
    const { page } = await openGuide(holder, t, { scene: COOL, storage: { 'ks-guide-lock': storedLock(CENTRE) } });
    await press(page, 'gPrimary');
    let s = await guideState(page);
    assert.equal(s.title, 'Point at the grey card');
    assert.equal(s.primary, '⟳ Same spot Enter');
    assert.equal(s.secondary, '📷 Retake photo Space');
    assert.match(s.text, /Card still inside the dashed box from the last photo\? Press Same spot \(or Enter\)\./);
    await press(page, 'gPrimary');
    s = await guideState(page);
    assert.ok(s.rounds.includes('Same spot as the last photo.'));
    assert.equal(s.title, 'Change white balance');
    // The operator walks off with the card between the shots.
    await body(page, (b) => {
      b.sceneModel.card.x = 0.2;
    });
    await press(page, 'gPrimary');
    assert.equal((await guideState(page)).primary, '⟳ Same spot Enter');
    await press(page, 'gPrimary');
    s = await guideState(page);
    assert.equal(s.title, 'Point at the grey card');
    assert.match(s.text, /^Where is the grey card in this photo\? Click the grey card in the photo/);
    assert.equal(s.primary, '📷 Retake photo Space');
    await clickPhoto(page, 0.2, 0.5);
    await untilIdle(page);
    s = await guideState(page);
    assert.equal(s.rounds.filter((r) => r === 'Card picked on this photo.').length, 1);
    assert.ok((await overlay(page)).lock.fx1 < 0.35);
  });

  test('Clear area asks for the card on the same photo during a result, and only forgets between runs', async (t) => {
    const { page } = await openGuide(holder, t, { scene: COOL, storage: { 'ks-delay': '3' } });
    await press(page, 'gPrimary');
    await advance(page, 3000);
    await untilIdle(page);
    await clickPhoto(page, 0.5, 0.5);
    await untilIdle(page);
    assert.equal((await guideState(page)).title, 'Change white balance');
    assert.equal((await overlay(page)).clear, 'usable');
    const shots = (await calls(page, 'camera_trigger')).length;
    await press(page, 'gClearArea');
    let s = await guideState(page);
    assert.equal(s.rounds.at(-1), 'Sample area cleared.');
    assert.match(s.text, /^Area cleared\. Click the grey card in the photo/);
    assert.deepEqual(await overlay(page), { lock: null, stored: null, clear: 'hidden', awaiting: true });
    await clickPhoto(page, 0.5, 0.5);
    await untilIdle(page);
    assert.equal((await calls(page, 'camera_trigger')).length, shots);
    assert.equal((await guideState(page)).title, 'Change white balance');
    // Mid-countdown the button is there but cannot be used.
    await press(page, 'gPrimary');
    await page.locator('#gPrimary').waitFor();
    await settle(page);
    assert.equal((await overlay(page)).clear, 'disabled');
    await page.evaluate(() => document.getElementById('gStop').click());
    await advance(page, 3000);
    await untilIdle(page);
    assert.equal((await guideState(page)).phase, 'finished');
    await press(page, 'gClearArea');
    s = await guideState(page);
    assert.equal(s.rounds.at(-1), 'Sample area cleared — the next photo will ask for the card.');
    assert.equal(s.title, 'Guided setup');
    assert.deepEqual(await overlay(page), { lock: null, stored: null, clear: 'hidden', awaiting: false });
  });

  test('Hold area asks once, then measures the same box on every photo', async (t) => {
    const { page } = await openGuide(holder, t, { scene: COOL, storage: { 'ks-guide-hold': '1' } });
    assert.match((await guideState(page)).text, /you click the grey card once, and adjust the flash when asked\./);
    await press(page, 'gPrimary');
    let s = await guideState(page);
    assert.equal(s.title, 'Point at the grey card');
    assert.match(s.text, /^Photo taken\. Click the grey card/);
    await clickPhoto(page, 0.5, 0.5);
    await untilIdle(page);
    s = await guideState(page);
    assert.ok(s.rounds.includes('Sample area set — every shot from here is measured in the highlighted box.'));
    await press(page, 'gPrimary');
    s = await guideState(page);
    assert.equal(s.rounds.filter((r) => r.startsWith('Shot ')).length, 2);
    assert.notEqual(s.title, 'Point at the grey card');
    await page.evaluate(() => document.getElementById('gHold').click());
    s = await guideState(page);
    assert.equal(s.rounds.at(-1), 'Pointing at the card on each photo.');
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-guide-hold')), '0');
  });

  test('at the start the area is shown held or as a ghost, and a held area is boxed on the live view, mirrored', async (t) => {
    const region = { fx0: 0.2, fy0: 0.3, fx1: 0.35, fy1: 0.45 };
    // [Hold area, the area on the photo at the start, the box on the live view]
    const cases = [
      ['1', 'held', { left: 0.65, top: 0.3, width: 0.15 }],
      ['0', 'ghost', null],
    ];
    for (const [hold, overlayAtStart, liveBox] of cases) {
      const { page } = await openGuide(holder, t, {
        scene: COOL,
        storage: { 'ks-guide-lock': storedLock(region), 'ks-guide-hold': hold, 'ks-guide-live': '1', 'ks-delay': '3' },
      });
      await page.evaluate(() => {
        const viewer = window.__guideViewer();
        const setOverlay = viewer.setOverlay;
        window.__overlays = [];
        viewer.setOverlay = (area, ghost) => {
          window.__overlays.push(area ? (ghost ? 'ghost' : 'held') : 'none');
          setOverlay(area, ghost);
        };
      });
      await press(page, 'gPrimary');
      assert.match((await guideState(page)).primary, /^⬤ Shooting in/, hold);
      assert.deepEqual(await page.evaluate(() => window.__overlays), [overlayAtStart], hold);
      await page.waitForFunction(() => document.getElementById('gLiveImg').naturalWidth > 0);
      await settle(page);
      // Where the box sits on the picture, as fractions of the picture drawn.
      const box = await page.evaluate(() => {
        const img = document.getElementById('gLiveImg');
        const el = document.getElementById('gLiveBox');
        if (el.classList.contains('hidden')) return null;
        const s = Math.min(img.clientWidth / img.naturalWidth, img.clientHeight / img.naturalHeight);
        const dw = img.naturalWidth * s;
        const dh = img.naturalHeight * s;
        const x = (img.clientWidth - dw) / 2;
        const at = (v, from, extent) => Math.round(((parseFloat(v) - from) / extent) * 1000) / 1000;
        return { left: at(el.style.left, x, dw), top: at(el.style.top, 0, dh), width: at(el.style.width, 0, dw) };
      });
      assert.deepEqual(box, liveBox, hold);
    }
  });

  test('an area set between runs is remembered across a reload; a stored box that is not one is ignored', async (t) => {
    const { page } = await openGuide(holder, t, { scene: { ...COOL, flash: { level: -2, kelvin: 5600, duv: 0 } } });
    await press(page, 'gPrimary');
    await clickPhoto(page, 0.5, 0.5);
    await untilIdle(page);
    assert.equal((await guideState(page)).phase, 'finished');
    await clickPhoto(page, 0.3, 0.3);
    assert.equal((await guideState(page)).rounds.at(-1), 'Sample area set for the next run.');
    const kept = (await overlay(page)).lock;
    await page.reload();
    await settle(page);
    assert.deepEqual((await overlay(page)).lock, kept);
    const cases = [
      [storedLock({ fx0: 0.5, fy0: 0.4, fx1: 0.5, fy1: 0.6 }), null],
      [storedLock({ fx0: 0.4, fy0: 0.6, fx1: 0.6, fy1: 0.5 }), null],
      [storedLock({ fx0: -0.1, fy0: 0.4, fx1: 0.6, fy1: 0.6 }), null],
      [storedLock({ fx0: 0.4, fy0: 0.4, fx1: 1.2, fy1: 0.6 }), null],
      ['{"region":', null],
      [storedLock(CENTRE), CENTRE],
    ];
    for (const [stored, expected] of cases) {
      await page.evaluate((v) => localStorage.setItem('ks-guide-lock', v), stored);
      await page.reload();
      await settle(page);
      assert.deepEqual((await overlay(page)).lock, expected, stored);
    }
  });

  test('an area that samples no pixels is a frame that cannot be read: the photo is taken again', async (t) => {
    const { page, pageErrors } = await openGuide(holder, t, { scene: { ...COOL, flash: { level: -2, kelvin: 5600, duv: 0 } } });
    // The next four samples of the area come back empty.
    await page.evaluate(() => {
      const viewer = window.__guideViewer();
      const sample = viewer.sampleRegion;
      let empty = 4;
      viewer.sampleRegion = (region) => (empty-- > 0 ? null : sample(region));
    });
    await press(page, 'gPrimary');
    for (let i = 0; i < 3; i += 1) {
      assert.equal((await guideState(page)).title, 'Point at the grey card', `ask ${i + 1}`);
      await clickPhoto(page, 0.5, 0.5);
      await untilIdle(page);
    }
    const s = await guideState(page);
    assert.deepEqual(s.rounds.slice(1, 8), [
      'Shot 1 — first look.',
      'Card picked on this photo.',
      'Card picked on this photo.',
      'Can’t read this frame: the sample area holds no pixels. Taking the photo again.',
      'Shot 2 — retake.',
      'Card picked on this photo.',
      'Exposure +0.0 EV against 18% grey card — on target.',
    ]);
    assert.match(s.summary, /^✓ Ready to shoot\n/);
    assert.equal((await calls(page, 'camera_trigger')).length, 2);
    assert.deepEqual(pageErrors, []);
  });

  test('a file dropped during a run leaves the run\'s photo in place', async (t) => {
    const { page } = await openGuide(holder, t, { scene: COOL });
    await press(page, 'gPrimary');
    const size = () => page.evaluate(() => [document.getElementById('gCanvas').width, document.getElementById('gCanvas').height]);
    const before = await size();
    await page.evaluate(async () => window.__drop(await window.__makeImage({ w: 64, h: 64 })));
    await settle(page);
    assert.deepEqual(await size(), before);
    assert.deepEqual((await guideState(page)).waiting, ['select', 'primary', 'retake']);
  });
});
