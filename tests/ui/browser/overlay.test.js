'use strict';
// The eyedropper's overlay page against a mocked page API and a frame served raw.

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { startHarness } = require('./support/browser.js');
const { installMockShell } = require('./support/mock-shell.js');

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// Each pixel names its place: red = x & 255, green = y & 255, blue = the high bits.
function codedFrame(width, height, special = {}) {
  const bytes = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const i = (y * width + x) * 4;
      bytes[i] = x & 255;
      bytes[i + 1] = y & 255;
      bytes[i + 2] = (x >> 8) * 16 + (y >> 8);
      bytes[i + 3] = 255;
    }
  }
  for (const [key, blue] of Object.entries(special)) {
    const [x, y] = key.split(',').map(Number);
    bytes[(y * width + x) * 4 + 2] = blue;
  }
  return bytes;
}

// Opens overlay.html?frame=7 over a frame of width x height shown in a viewport of
// the same layout size unless given; meta may be a reply or { error }.
async function openOverlay(t, options = {}) {
  const { width = 40, height = 30, viewport, frame, status = 200, query = '?frame=7' } = options;
  const context = await harness.browser.newContext({ viewport: viewport ?? { width, height } });
  t.after(() => context.close());
  const page = await context.newPage();
  const metaReply = 'meta' in options ? options.meta : { id: 7, width, height, scaleFactor: 1, sampleSize: 1 };
  await page.addInitScript(installMockShell, {
    replies: { get_frame_meta: metaReply, finish_pick: null, cancel_pick: null },
  });
  // The mock's addresses use a scheme the test browser cannot fetch: serve the frame
  // from the page's own server instead.
  await page.addInitScript(() => {
    window.shell.resourceUrl = (path, scheme) => `/__${scheme}/${path}`;
  });
  const body = frame ?? codedFrame(width, height);
  await page.route('**/__ksframe/*', (route) =>
    route.fulfill({ status, body, headers: { 'Content-Type': 'application/octet-stream' } }),
  );
  await page.goto(`${harness.server.url}/overlay.html${query}`);
  return page;
}

const calls = (page) => page.evaluate(() => window.__shellCalls.map((c) => ({ name: c.name, args: c.args })));
const waitReady = (page) => page.waitForFunction(() => /^Click to sample \d/.test(document.getElementById('hint').textContent));
const waitForCall = (page, name) => page.waitForFunction((n) => window.__shellCalls.some((c) => c.name === n), name);
const picked = async (page) => (await calls(page)).filter((c) => c.name === 'finish_pick').map((c) => c.args.result);

describe('pointer to frame pixel', () => {
  test('the edges of the window map to the edges of the frame', async (t) => {
    const page = await openOverlay(t, { width: 40, height: 30, viewport: { width: 400, height: 300 } });
    await waitReady(page);
    await page.mouse.click(399.9, 299.9);
    const [result] = await picked(page);
    assert.deepEqual([result.r, result.g], [39, 29]);
  });

  test('the top-left corner is pixel 0, 0', async (t) => {
    const page = await openOverlay(t, { width: 40, height: 30, viewport: { width: 400, height: 300 } });
    await waitReady(page);
    await page.mouse.click(0, 0);
    const [result] = await picked(page);
    assert.deepEqual([result.r, result.g, result.b], [0, 0, 0]);
  });

  test('a pointer on a pixel boundary lands on that pixel, not the one before', async (t) => {
    // 707 / 1200 * 1200 is 706.99… in floating point.
    const page = await openOverlay(t, { width: 1200, height: 20 });
    await waitReady(page);
    await page.mouse.click(707, 3);
    const [result] = await picked(page);
    assert.deepEqual([result.r + 256 * (result.b >> 4), result.g], [707, 3]);
  });
});

describe('block sampler', () => {
  const meta = (sampleSize, scaleFactor = 1) => ({ id: 7, width: 40, height: 30, scaleFactor, sampleSize });

  test('a block is averaged unrounded, shifted inside at the top-left and cut at the bottom-right', async (t) => {
    const cases = [
      { at: [0, 0], sampleSize: 5, want: { r: 2, g: 2, sampleDevicePx: 5 } },
      { at: [39.5, 29.5], sampleSize: 5, want: { r: 38, g: 28, sampleDevicePx: 5 } },
      { at: [10.5, 10.5], sampleSize: 4, want: { r: 9.5, g: 9.5, sampleDevicePx: 4 } },
      { at: [10.5, 10.5], sampleSize: 3, scale: 1.5, want: { r: 10, g: 10, sampleDevicePx: 5 } },
      { at: [10.5, 10.5], sampleSize: 0, want: { r: 10, g: 10, sampleDevicePx: 1 } },
      { at: [10.5, 10.5], sampleSize: 5, scale: 1.25, want: { r: 9.5, g: 9.5, sampleDevicePx: 6 } },
      { at: [10.5, 10.5], sampleSize: 1, scale: -2, want: { r: 10, g: 10, sampleDevicePx: 1 } },
    ];
    for (const c of cases) {
      const page = await openOverlay(t, { meta: meta(c.sampleSize, c.scale) });
      await waitReady(page);
      await page.mouse.click(...c.at);
      const [result] = await picked(page);
      const label = JSON.stringify(c);
      assert.equal(result.r, c.want.r, label);
      assert.equal(result.g, c.want.g, label);
      assert.equal(result.sampleDevicePx, c.want.sampleDevicePx, label);
      assert.equal(result.samplePoints, Math.max(1, c.sampleSize), label);
      assert.equal(result.display, 7, label);
      assert.deepEqual(Object.keys(result), ['r', 'g', 'b', 'clipped', 'samplePoints', 'sampleDevicePx', 'display']);
    }
  });

  test('one channel at 250 clips the block; 249 does not', async (t) => {
    for (const [blue, clipped] of [[250, true], [249, false]]) {
      const page = await openOverlay(t, { meta: meta(3), frame: codedFrame(40, 30, { '21,20': blue }) });
      await waitReady(page);
      await page.mouse.click(20.5, 20.5);
      const [result] = await picked(page);
      assert.equal(result.clipped, clipped, `blue ${blue}`);
    }
  });
});

describe('loupe and readout', () => {
  const place = (page) =>
    page.evaluate(() => ['loupe', 'readout'].map((id) => {
      const s = document.getElementById(id).style;
      return [s.left, s.top];
    }));

  test('they follow the pointer and flip to its other side near the right and bottom edges', async (t) => {
    const page = await openOverlay(t, { width: 40, height: 30, viewport: { width: 400, height: 300 } });
    await waitReady(page);
    await page.mouse.move(10, 10);
    assert.deepEqual(await place(page), [['32px', '32px'], ['32px', '186px']]);
    await page.mouse.move(390, 290);
    assert.deepEqual(await place(page), [['220px', '120px'], ['220px', '274px']]);
    await page.mouse.move(229, 129);
    assert.deepEqual(await place(page), [['251px', '151px'], ['251px', '305px']]);
    await page.mouse.move(231, 131);
    assert.deepEqual(await place(page), [['61px', '-39px'], ['61px', '115px']]);
  });

  test('the readout shows the rounded colour and names both sizes when they differ', async (t) => {
    const cases = [
      { sampleSize: 3, scale: 1, text: 'RGB 10, 10, 0 · 3×3' },
      { sampleSize: 3, scale: 1.5, text: 'RGB 10, 10, 0 · 3×3 pt (5×5 px)' },
      { sampleSize: 4, scale: 1, text: 'RGB 10, 10, 0 · 4×4' }, // 9.5 rounds up
    ];
    for (const c of cases) {
      const page = await openOverlay(t, { meta: { id: 7, width: 40, height: 30, scaleFactor: c.scale, sampleSize: c.sampleSize } });
      await waitReady(page);
      await page.mouse.move(10.5, 10.5);
      const readout = await page.evaluate(() => {
        const r = document.getElementById('readout');
        return { text: r.textContent, swatch: r.firstChild.id, colour: r.firstChild.style.background };
      });
      assert.equal(readout.text, c.text);
      assert.equal(readout.swatch, 'swatch');
      assert.equal(readout.colour, 'rgb(10, 10, 0)');
      const hint = await page.textContent('#hint');
      assert.equal(hint, `Click to sample ${c.sampleSize}×${c.sampleSize}  ·  Esc or right-click to cancel`);
    }
  });
});

describe('ending the pick', () => {
  test('a click sends exactly one finish_pick; later clicks and moves do nothing, Esc still cancels', async (t) => {
    const page = await openOverlay(t);
    await waitReady(page);
    await page.mouse.click(5, 5);
    await page.mouse.click(6, 6);
    await page.mouse.move(20, 20);
    await page.keyboard.press('Escape');
    await waitForCall(page, 'cancel_pick');
    const names = (await calls(page)).map((c) => c.name);
    assert.deepEqual(names, ['get_frame_meta', 'finish_pick', 'cancel_pick']);
    assert.deepEqual((await calls(page))[0].args, { id: 7 });
  });

  test('Esc and the right button cancel at any time, before the frame has arrived too', async (t) => {
    for (const act of [(p) => p.keyboard.press('Escape'), (p) => p.mouse.click(5, 5, { button: 'right' })]) {
      const page = await openOverlay(t, { meta: { pending: true } });
      await act(page);
      await act(page);
      const names = (await calls(page)).map((c) => c.name);
      assert.deepEqual(names, ['get_frame_meta', 'cancel_pick', 'cancel_pick']);
      await page.mouse.click(5, 5);
      assert.equal((await picked(page)).length, 0);
    }
  });

  test('no metadata, a failed frame answer or a short body cancels the pick', async (t) => {
    const cases = [
      { name: 'meta rejected', options: { meta: { error: 'invalid args' } } },
      { name: 'meta null', options: { meta: null } },
      { name: 'no frame parameter', options: { query: '', meta: null }, id: 0 },
      { name: 'frame not a number', options: { query: '?frame=abc', meta: { error: 'bad id' } }, id: null },
      { name: 'status 500', options: { status: 500 } },
      { name: 'short body', options: { frame: Buffer.alloc(40 * 30 * 4 - 1) } },
    ];
    for (const c of cases) {
      const page = await openOverlay(t, c.options);
      await waitForCall(page, 'cancel_pick');
      const names = (await calls(page)).map((call) => call.name);
      assert.deepEqual(names, ['get_frame_meta', 'cancel_pick'], c.name);
      if ('id' in c) assert.deepEqual((await calls(page))[0].args, { id: c.id === null ? NaN : c.id }, c.name);
    }
  });

  test('the context menu is suppressed', async (t) => {
    const page = await openOverlay(t);
    const prevented = await page.evaluate(() => !document.dispatchEvent(new MouseEvent('contextmenu', { cancelable: true })));
    assert.equal(prevented, true);
  });
});
