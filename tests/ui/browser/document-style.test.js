'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, startHarness } = require('./support/browser.js');

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function open(t, options) {
  const opened = await openPage(harness, options);
  t.after(() => opened.context.close());
  assert.deepEqual(opened.pageErrors.map(String), []);
  return opened.page;
}


function rgb(hex) {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
}

// Mixed colours come back as color(srgb r g b / a); compare them as 8-bit rgb(a).
function asRgb(css) {
  const mixed = /^color\(srgb ([\d.]+) ([\d.]+) ([\d.]+)(?: \/ ([\d.]+))?\)$/.exec(css);
  if (!mixed) return css;
  const [r, g, b] = mixed.slice(1, 4).map((v) => Math.round(Number(v) * 255));
  return mixed[4] === undefined ? `rgb(${r}, ${g}, ${b})` : `rgba(${r}, ${g}, ${b}, ${mixed[4]})`;
}

describe('document', { concurrency: 4 }, () => {
  // A script the parser has to wait for lets the engine paint the page unscripted
  // first, and the load event waits for that paint.
  test('loads one classic bundle, deferred, from the head', async (t) => {
    const page = await open(t);
    const scripts = await page.evaluate(() =>
      [...document.scripts].map((s) => ({ src: s.getAttribute('src'), type: s.type, defer: s.defer, head: s.parentElement === document.head })));
    assert.deepEqual(scripts, [{ src: 'renderer.js', type: '', defer: true, head: true }]);
    assert.equal(await page.title(), 'Kestrane');
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
  });

  test('the live tone filter starts as the identity on encoded values', async (t) => {
    const page = await open(t);
    const filter = await page.evaluate(() => {
      const f = document.getElementById('liveTone');
      const funcs = ['liveToneR', 'liveToneG', 'liveToneB'].map((id) => document.getElementById(id));
      return {
        interpolation: f.getAttribute('color-interpolation-filters'),
        parent: funcs.map((el) => el.parentElement.tagName),
        tables: funcs.map((el) => `${el.getAttribute('type')} ${el.getAttribute('tableValues')}`),
        box: f.closest('svg').getBoundingClientRect().width,
      };
    });
    assert.deepEqual(filter, {
      interpolation: 'sRGB',
      parent: ['feComponentTransfer', 'feComponentTransfer', 'feComponentTransfer'],
      tables: ['table 0 1', 'table 0 1', 'table 0 1'],
      box: 0,
    });
  });

  test('controls start in their load state', async (t) => {
    const page = await open(t);
    const seen = await page.evaluate(() => {
      const el = (id) => document.getElementById(id);
      const hidden = (id) => el(id).classList.contains('hidden');
      return {
        hiddenAtLoad: ['cameraBar', 'camShoot', 'camLive', 'camDisconnect', 'camExposureBar', 'camError', 'logStatus',
          'permBanner', 'aboutOverlay', 'gCamNow', 'gRetake', 'gClearArea', 'gZoomBar', 'gCanvasWrap', 'gLive',
          'gLiveBox', 'gSecondary', 'gStop', 'gTrail', 'gSummary', 'gBig', 'gLog'].filter((id) => !hidden(id)),
        disabled: [el('exportLog').disabled, el('camShoot').disabled],
        delay: [el('camDelay').min, el('camDelay').max, el('camDelay').step, el('camDelay').value],
        sizes: [...el('sampleSize').options].map((o) => `${o.value}:${o.text}`),
        activePanel: document.querySelector('.panel.active').id,
        helpFirst: ['tab-guide', 'tab-wb', 'tab-exp'].map((id) => el(id).firstElementChild.id),
        paste: [el('pasteCatcher').isContentEditable, el('pasteCatcher').tabIndex, el('pasteCatcher').getAttribute('aria-hidden')],
        dialog: [el('aboutOverlay').getAttribute('role'), el('aboutOverlay').getAttribute('aria-labelledby')],
      };
    });
    assert.deepEqual(seen, {
      hiddenAtLoad: [],
      disabled: [true, true],
      delay: ['0', '30', '1', '5'],
      sizes: ['1:1 × 1', '3:3 × 3', '5:5 × 5', '10:10 × 10'],
      activePanel: 'tab-guide',
      helpFirst: ['guideHelp', 'wbHelp', 'expHelp'],
      paste: [true, -1, 'true'],
      dialog: ['dialog', 'aboutTitle'],
    });
    assert.equal(await page.inputValue('#sampleSize'), '3');
  });

  const staticTexts = [
    ['.title', 'Kestrane'],
    ['.tagline', 'White balance & flash exposure helper'],
    ['#exportLog', '📄 Log (0)'],
    ['#aboutBtn', 'ℹ About'],
    ['#themeToggle', '◐ Theme'],
    ['.tab[data-tab="guide"]', '▶ Guided setup'],
    ['.tab[data-tab="exp"]', 'Exposure'],
    ['.tab[data-tab="wb"]', 'White Balance'],
    ['#camConnect', '📷 Connect camera'],
    ['#camStatus', 'Not connected'],
    ['#permOpen', 'Open Settings'],
    ['#gViewTitle', 'Test photo'],
    ['#gRetake', '📷 Retake photo'],
    ['#gHold', '📌 Hold area'],
    ['#gClearArea', '✕ Clear area'],
    ['#gZoomLabel', '100%'],
    ['#gLiveBox', 'Hold the card in this box'],
    ['#gLiveStatus', 'LIVE'],
    ['#gOptions summary', '⚙ Settings'],
    ['#gStop', '■ Stop'],
    ['#gStepLabel', 'Step 1 of 3'],
    ['#gTitle', 'Get ready'],
    ['#guideHelp h2', 'Guided setup — what it does'],
    ['#wbHelp h2', 'White balance — the loop'],
    ['#expHelp h2', 'Exposure — set this first'],
    ['.drop-message', '⬇ Drop image to sample'],
    ['#aboutClose', '✕ Close'],
  ];
  test('static texts show exactly as written', async (t) => {
    const page = await open(t);
    // innerText is what the operator sees, so a text transform in the style sheet counts too;
    // the line breaks it puts between a flex button's pieces are not seen.
    const shown = await page.evaluate((selectors) =>
      selectors.map((sel) => document.querySelector(sel).innerText.replace(/\n/g, '').trim()), staticTexts.map(([sel]) => sel));
    assert.deepEqual(shown, staticTexts.map(([, text]) => text));
  });

  test('key caps show the platform key names', async (t) => {
    const page = await open(t, { replies: { platform_info: { os: 'macos', windowEffect: false, nativeMenu: false } } });
    const caps = await page.evaluate(() => [...document.querySelectorAll('[data-enter-key]')].map((k) => k.textContent));
    assert.ok(caps.length > 0);
    assert.ok(caps.every((text) => text === 'Return'));
  });
});

describe('palette and platform tokens', { concurrency: 4 }, () => {
  const cases = [
    ['dark', 'linux', '#3b82f6', '#ffffff', '#0e1116'],
    ['light', 'linux', '#2563eb', '#ffffff', '#f4f6f8'],
    ['dark', 'windows', '#4cc2ff', '#06202e', '#0e1116'],
    ['light', 'windows', '#0f6cbd', '#ffffff', '#f4f6f8'],
  ];
  for (const [theme, os, accent, onAccent, background] of cases) {
    test(`${theme} on ${os}: accent ${accent} with text ${onAccent}`, async (t) => {
      const page = await open(t, {
        storage: { 'ks-theme': theme },
        replies: { platform_info: { os, windowEffect: false, nativeMenu: false } },
      });
      const painted = await page.evaluate(() => {
        const start = getComputedStyle(document.getElementById('gPrimary'));
        return { accent: start.backgroundColor, text: start.color, body: getComputedStyle(document.body).backgroundColor };
      });
      assert.deepEqual({ ...painted, body: asRgb(painted.body) }, { accent: rgb(accent), text: rgb(onAccent), body: rgb(background) });
    });
  }

  test('platform shapes: radii and title-bar inset follow the system', async (t) => {
    const shapes = [];
    for (const os of ['linux', 'windows', 'macos']) {
      const page = await open(t, { replies: { platform_info: { os, windowEffect: false, nativeMenu: false } } });
      shapes.push(await page.evaluate(() => ({
        card: getComputedStyle(document.querySelector('.card')).borderTopLeftRadius,
        control: getComputedStyle(document.getElementById('themeToggle')).borderTopLeftRadius,
        inset: getComputedStyle(document.querySelector('.topbar')).paddingLeft,
      })));
    }
    assert.deepEqual(shapes, [
      { card: '12px', control: '6px', inset: '20px' },
      { card: '8px', control: '4px', inset: '20px' },
      { card: '14px', control: '8px', inset: '78px' },
    ]);
  });

  test('panels turn translucent only under a window effect', async (t) => {
    const alpha = [];
    for (const windowEffect of [false, true]) {
      const page = await open(t, { replies: { platform_info: { os: 'windows', windowEffect, nativeMenu: false } } });
      alpha.push(asRgb(await page.evaluate(() => getComputedStyle(document.querySelector('.card')).backgroundColor)));
    }
    assert.deepEqual(alpha, ['rgb(23, 28, 35)', 'rgba(23, 28, 35, 0.72)']);
  });
});

describe('layout', { concurrency: 4 }, () => {
  async function cardBoxes(page) {
    return page.evaluate(() => ['.photo-card', '.guide-card'].map((sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return { top: Math.round(r.top), left: Math.round(r.left), width: Math.round(r.width) };
    }));
  }

  test('cards stack at 820 px and sit side by side at 821 px', async (t) => {
    const page = await open(t, { contextOptions: { viewport: { width: 821, height: 800 } } });
    const [photo, card] = await cardBoxes(page);
    assert.equal(photo.top, card.top);
    assert.ok(card.left > photo.left + photo.width);
    assert.ok(card.width >= 400);
    await page.setViewportSize({ width: 820, height: 800 });
    const [photoNarrow, cardNarrow] = await cardBoxes(page);
    assert.equal(photoNarrow.left, cardNarrow.left);
    assert.ok(cardNarrow.top > photoNarrow.top);
  });

  test('the guided grid takes the room left under the help and the photo frame grows into it', async (t) => {
    const page = await open(t, { storage: { 'ks-help': '0' } });
    const room = await page.evaluate(() => {
      const panel = document.getElementById('tab-guide').getBoundingClientRect();
      const grid = document.querySelector('.guide-grid').getBoundingClientRect();
      return { panelBottom: panel.bottom, gridBottom: grid.bottom, gridHeight: grid.height, innerHeight };
    });
    assert.ok(room.panelBottom - room.gridBottom <= 24, JSON.stringify(room));
    assert.ok(room.gridHeight > room.innerHeight / 2, JSON.stringify(room));
  });

  test('help becomes two columns from 1000 px wide', async (t) => {
    const page = await open(t, { contextOptions: { viewport: { width: 1000, height: 800 } } });
    const columns = () => page.evaluate(() => {
      const help = document.getElementById('guideHelp');
      const left = help.querySelector('ol').getBoundingClientRect();
      const right = help.querySelector('.help-side').getBoundingClientRect();
      return { side: right.left > left.right, sameTop: Math.abs(right.top - left.top) < 2 };
    });
    assert.deepEqual(await columns(), { side: true, sameTop: true });
    await page.setViewportSize({ width: 999, height: 800 });
    assert.deepEqual(await columns(), { side: false, sameTop: false });
  });

  test('hidden beats every display rule; the camera bar never shows on the guided tab', async (t) => {
    const page = await open(t);
    const display = (id) => page.evaluate((el) => getComputedStyle(document.getElementById(el)).display, id);
    assert.equal(await display('camIsoWrap'), 'none');
    await page.evaluate(() => document.getElementById('cameraBar').classList.remove('hidden'));
    assert.equal(await display('cameraBar'), 'none');
    await page.click('.tab[data-tab="exp"]');
    assert.equal(await display('cameraBar'), 'flex');
    assert.equal(await display('camIsoWrap'), 'none');
  });

  test("the camera strip shows the body's name under its title", async (t) => {
    const page = await open(t);
    const boxes = await page.evaluate(() => {
      document.getElementById('gCamNow').classList.remove('hidden');
      document.getElementById('gNowCamVal').textContent = 'Canon EOS R6';
      const box = (el) => el.getBoundingClientRect();
      return { title: box(document.querySelector('#gCamNow .cam-now-title')), name: box(document.getElementById('gNowCamVal')) };
    });
    assert.ok(boxes.name.top >= boxes.title.bottom, JSON.stringify(boxes));
  });

  test('the empty log bar takes no room; the live image is mirrored and the photo is not', async (t) => {
    const page = await open(t);
    await page.evaluate(() => {
      document.getElementById('gLive').classList.remove('hidden');
      document.getElementById('gCanvasWrap').classList.remove('hidden');
    });
    const seen = await page.evaluate(() => ({
      logBar: document.querySelector('.log-bar').getBoundingClientRect().height,
      live: getComputedStyle(document.getElementById('gLiveImg')).transform,
      photo: getComputedStyle(document.getElementById('gCanvas')).transform,
    }));
    assert.deepEqual(seen, { logBar: 0, live: 'matrix(-1, 0, 0, 1, 0, 0)', photo: 'none' });
  });

  test('the About box stacks above the drop overlay and keeps 16 px from the edges', async (t) => {
    const page = await open(t, { contextOptions: { viewport: { width: 700, height: 500 } } });
    await page.evaluate(() => document.body.classList.add('drag-active'));
    assert.equal(await page.evaluate(() => document.elementFromPoint(350, 250).id), 'dropOverlay');
    await page.evaluate(() => document.getElementById('aboutBtn').click());
    await page.waitForFunction(() => !document.getElementById('aboutOverlay').classList.contains('hidden'));
    const card = await page.evaluate(() => {
      const r = document.querySelector('.about-card').getBoundingClientRect();
      const top = document.elementFromPoint(350, 250).closest('#aboutOverlay');
      return { left: r.left, top: r.top, right: innerWidth - r.right, bottom: innerHeight - r.bottom, onTop: Boolean(top) };
    });
    assert.deepEqual(card, { left: 16, top: 16, right: 16, bottom: 16, onTop: true });
  });
});

describe('touch', { concurrency: 4 }, () => {
  async function targetSizes(page) {
    await page.click('.tab[data-tab="exp"]');
    await page.evaluate(() => document.getElementById('cameraBar').classList.remove('hidden'));
    return page.evaluate(() => ({
      coarse: matchMedia('(any-pointer: coarse)').matches,
      heights: ['themeToggle', 'sampleSize', 'camDelay', 'camConnect'].map((id) => document.getElementById(id).getBoundingClientRect().height),
    }));
  }

  test('a touch screen gets 44 px targets', async (t) => {
    const page = await open(t, { contextOptions: { hasTouch: true } });
    const { coarse, heights } = await targetSizes(page);
    assert.equal(coarse, true);
    assert.ok(heights.every((h) => h >= 44), String(heights));
  });

  test('a mouse alone keeps the compact targets', async (t) => {
    const page = await open(t);
    const { coarse, heights } = await targetSizes(page);
    assert.equal(coarse, false);
    assert.ok(heights.every((h) => h < 44), String(heights));
  });
});

describe('notices page', { concurrency: 4 }, () => {
  test('is light by default and dark under "#dark"', async (t) => {
    const colours = [];
    for (const fragment of ['', '#light', '#dark']) {
      const page = await open(t, { path: `/licenses.html${fragment}` });
      colours.push(await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
    }
    assert.deepEqual(colours, [rgb('#ffffff'), rgb('#ffffff'), rgb('#171c23')]);
  });

  test('every licence kind links to its text and counts the components that use it', async (t) => {
    const page = await open(t, { path: '/licenses.html' });
    const kinds = await page.evaluate(() => [...document.querySelectorAll('.kinds a')].map((a) => {
      const id = a.getAttribute('href').slice(1);
      const heading = document.getElementById(id);
      const usedBy = heading?.nextElementSibling;
      const text = usedBy?.nextElementSibling;
      return {
        id,
        count: Number(/\((\d+)\)/.exec(a.parentElement.textContent)[1]),
        components: usedBy?.textContent.replace(/^Used by: /, '').replace(/ \(.*\)$/, '').split(', ').length,
        hasText: text?.tagName === 'PRE' && text.textContent.length > 200,
      };
    }));
    assert.deepEqual(kinds.map((k) => k.id), ['LGPL-2.1-or-later', 'BSD-2-Clause', 'MIT', 'IJG', 'BSD-3-Clause', 'Zlib', 'X11']);
    for (const kind of kinds) {
      assert.equal(kind.components, kind.count, kind.id);
      assert.equal(kind.hasText, true, kind.id);
    }
  });
});

describe('screenshots', () => {
  test('main page at 1280 × 800, light and dark', async (t) => {
    for (const theme of ['light', 'dark']) {
      const page = await open(t, { storage: { 'ks-theme': theme } });
      await page.screenshot({ path: `/tmp/kestrane-main-${theme}.png` });
      await page.click('#aboutBtn');
      await page.frameLocator('#aboutLicences').locator('h1').waitFor();
      await page.screenshot({ path: `/tmp/kestrane-about-${theme}.png` });
    }
  });
});
