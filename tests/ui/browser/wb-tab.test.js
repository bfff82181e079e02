'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, startHarness, waitForStartUp } = require('./support/browser.js');
const { clickAt, loadImage, logCalls, shown, text } = require('./support/frames.js');
const { pickOnce } = require('./support/picks.js');

let harness;
before(async () => {
  harness = await startHarness({ handles: true });
});
after(async () => {
  await harness?.close();
});

const START = new Date('2026-03-10T12:00:00Z');

async function open(t, options = {}) {
  const { page, context, pageErrors } = await openPage(harness, { clock: { time: START }, ...options });
  t.after(() => context.close());
  t.after(() => assert.deepEqual(pageErrors.map(String), []));
  await page.clock.pauseAt(new Date(START.getTime() + 60_000));
  await page.click('.tab[data-tab="wb"]');
  return page;
}

const GREY = { w: 400, h: 300, fill: [128, 128, 128] };

describe('a sample on the White Balance tab', { concurrency: 4 }, () => {
  test('a flat 128 grey dropped and clicked reads Neutral and logs one full row 400 ms later', async (t) => {
    const page = await open(t);
    await page.evaluate(async (spec) => window.__drop(await window.__makeImage(spec)), GREY);
    await page.waitForFunction(() => !document.getElementById('wbCanvasWrap').classList.contains('hidden'));
    await clickAt(page, 'wbCanvas', 0.5, 0.5);
    assert.equal(await text(page, 'wbScoreLabel'), 'Cast');
    assert.equal(await text(page, 'wbScore'), 'Neutral');
    assert.equal(await text(page, 'wbRgb'), '128, 128, 128');
    assert.equal(await shown(page, 'wbIntroHint'), false);
    await page.clock.runFor(399);
    assert.deepEqual(await logCalls(page), []);
    await page.clock.runFor(1);
    const calls = await logCalls(page);
    assert.equal(calls.length, 1);
    assert.equal(calls[0].filename, 'session-2026-03-10.csv');
    assert.equal(calls[0].header, 'timestamp,mode,camera,light_source_k,metering_target,r,g,b,neutrality,measured_cct_k,duv,recommended_kelvin,tint,ev_stops,luma_255,notes');
    assert.equal(calls[0].rows.length, 1);
    const fields = calls[0].rows[0].split(',');
    assert.equal(fields.length, 16);
    assert.deepEqual(fields.slice(1), [
      'white-balance', 'Canon', '5600', '', '128', '128', '128', 'Good', fields[9], fields[10], fields[11], '0', '', '', 'tint step estimated',
    ]);
    assert.match(fields[0], /^2026-03-10T12:01:00\.\d{3}Z$/);
  });
});

// Each retest arrives as an eyedropper reading, whose means are exact.
async function retest(page, base, rgb) {
  await page.evaluate((b) => window.__setWbBase(b), base);
  await pickOnce(page, { r: rgb[0], g: rgb[1], b: rgb[2], clipped: false });
  return text(page, 'wbConfirmResult');
}

const CHECK_LIGHT = 'the card is lit by the same source as the subject, and that you are sampling a neutral patch rather than a coloured one.';

describe('re-checking a correction', { concurrency: 4 }, () => {
  test('Ctrl+R arms confirm mode; the retest photo, sampled at the kept spot, is confirmed without a base', async (t) => {
    const page = await open(t);
    assert.equal(await loadImage(page, 'wb', GREY), true);
    await clickAt(page, 'wbCanvas', 0.5, 0.5);
    assert.equal(await shown(page, 'wbConfirmBtn'), true);
    await page.click('.tab[data-tab="guide"]');
    await page.keyboard.press('Control+r');
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'wb');
    assert.equal(
      await text(page, 'wbConfirmPrompt'),
      'Confirm mode — sample your NEW test photo now: Pick from Screen, Open an image, drag it in, or paste (CtrlV).',
    );
    assert.equal(await loadImage(page, 'wb', { ...GREY, w: 800, h: 600 }), true);
    assert.equal(await text(page, 'wbScoreLabel'), 'Neutrality');
    assert.equal(await text(page, 'wbScore'), 'Good');
    assert.equal(
      await text(page, 'wbConfirmResult'),
      '✓ Confirmed — 5600K, tint 0 is as close as this body can usefully be set. Residual cast 0.0%, colour temperature within 0 mired.',
    );
    assert.equal(await page.evaluate(() => document.getElementById('wbConfirmResult').className), 'confirm good');
    assert.equal(await text(page, 'wbText'), '✓ White balance confirmed.');
    assert.equal(await page.evaluate(() => document.getElementById('wbTrail').className), 'trail settled');
    // Back to measuring, with the re-check still offered.
    assert.equal(await shown(page, 'wbConfirmBtn'), true);
    await clickAt(page, 'wbCanvas', 0.5, 0.5);
    assert.equal(await text(page, 'wbScoreLabel'), 'Cast');
    assert.equal(await shown(page, 'wbConfirmResult'), false);
  });

  test('a retest with a channel at 252.4 cannot be judged, and is logged all the same', async (t) => {
    const page = await open(t);
    await page.keyboard.press('Control+r');
    await pickOnce(page, { r: 252.4, g: 200, b: 190, clipped: true });
    assert.equal(
      await text(page, 'wbConfirmResult'),
      'Can’t judge this frame — A channel is clipped at 252 — the reading cannot be trusted. Reduce exposure and shoot again.',
    );
    assert.equal(await page.evaluate(() => document.getElementById('wbConfirmResult').className), 'confirm pending');
    assert.equal(await text(page, 'wbWarn'), 'A channel is clipped at 252 — the reading cannot be trusted. Reduce exposure and shoot again.');
    assert.equal(await shown(page, 'wbTrail'), false);
    assert.equal(await text(page, 'logCount'), '1');
  });

  const trends = [
    ['closing', [140, 128, 112], [133, 128, 121], 4500, ' Cast is closing: 22.1% → 9.4%.'],
    ['bracketing', [136, 128, 118], [120, 128, 138], 4500, ' 5600K 0 and 4500K 0 read either side of neutral — this goes between them.'],
    ['not closing', [136, 128, 118], [136, 128, 118], 5500, ` Cast is not closing (14.1% → 14.1%). Check the WB Shift B/A axis is at 0, that ${CHECK_LIGHT}`],
  ];
  for (const [name, first, second, nextKelvin, sentence] of trends) {
    test(`a second retest that is ${name} says so`, async (t) => {
      const page = await open(t);
      await page.keyboard.press('Control+r');
      const once = await retest(page, { kelvin: 5600, gm: 0 }, first);
      assert.match(once, /^Not there yet — apply \d+K, tint 0, shoot again and re-check\.$/);
      const twice = await retest(page, { kelvin: nextKelvin, gm: 0 }, second);
      assert.match(twice, /^Not there yet — apply \d+K, tint \w+, shoot again and re-check\./);
      assert.equal(twice.slice(twice.indexOf('re-check.') + 're-check.'.length), sentence);
    });
  }

  test('a setting change that does not move the photo stops the run and empties the passes', async (t) => {
    const page = await open(t);
    await page.keyboard.press('Control+r');
    await retest(page, { kelvin: 5600, gm: 0 }, [136, 128, 118]);
    const verdict = await retest(page, { kelvin: 4500, gm: 0 }, [136, 128, 118]);
    assert.equal(
      verdict,
      'The photo did not change between 5600K 0 and 4500K 0 — the camera is not applying the white balance it reports, ' +
        'so Kestrane has stopped rather than push it further. Check the camera is in M, Av, Tv or P (not a scene mode), then shoot & sample again.',
    );
    assert.equal(await page.evaluate(() => document.getElementById('wbConfirmResult').className), 'confirm bad');
    // With the passes emptied, the next retest has nothing to compare against.
    assert.match(await retest(page, { kelvin: 3200, gm: 0 }, [136, 128, 118]), /^Not there yet — apply \d+K, tint 0, shoot again and re-check\.$/);
  });

  test('a gain learned between two retests is stored for the brand', async (t) => {
    const page = await open(t, { storage: { 'ks-cal-canon': JSON.stringify({ kelvinGain: 1.6, kelvinGainRuns: 2, gmGain: 3, gmGainRuns: 1 }) } });
    await page.keyboard.press('Control+r');
    await retest(page, { kelvin: 5600, gm: 0 }, [140, 128, 112]);
    await retest(page, { kelvin: 4500, gm: 0 }, [133, 128, 121]);
    const record = JSON.parse(await page.evaluate(() => localStorage.getItem('ks-cal-canon')));
    assert.deepEqual(Object.keys(record).sort(), ['kelvinGain', 'kelvinGainRuns']);
    assert.equal(record.kelvinGainRuns, 3);
    assert.ok(record.kelvinGain > 0.7 * 1.6 && record.kelvinGain < 1.6, String(record.kelvinGain));
  });

  const directions = [
    ['closing', 0.0326, 0.032, 'trail closing'],
    ['none', 0.0324, 0.032, 'trail'],
    ['growing', 0.0314, 0.032, 'trail growing'],
  ];
  for (const [name, before, after, className] of directions) {
    test(`trail direction ${name}: ${before} then ${after}`, async (t) => {
      const page = await open(t);
      // A base far from what the frames call for keeps every retest unsettled.
      await page.evaluate(() => window.__setWbBase({ kelvin: 3200, gm: 0 }));
      const grey = (rel) => ({ r: 128 * (1 + rel), g: 128, b: 128, clipped: false });
      await pickOnce(page, grey(before));
      await page.keyboard.press('Control+r');
      await pickOnce(page, grey(after));
      assert.equal(await page.evaluate(() => document.getElementById('wbTrail').className), className);
      const steps = await page.evaluate(() => [...document.querySelectorAll('#wbTrail .trail-step')].map((s) => s.textContent));
      assert.equal(steps.length, 2);
      assert.equal(await page.evaluate(() => document.querySelector('#wbTrail .trail-head').textContent), 'Refining white balance · pass 2');
    });
  }
});

describe('screen pick', { concurrency: 4 }, () => {
  const pickMarkup = (page) => page.evaluate(() => document.getElementById('wbPick').innerHTML);

  test('asks consent with prompting, picks at the sample size and reads the result', async (t) => {
    const page = await open(t, { storage: { 'ks-sample-size': '5' } });
    const markup = await pickMarkup(page);
    await page.click('.tab[data-tab="exp"]');
    await page.keyboard.press('Control+p');
    await page.waitForFunction(() => window.__shellCalls.some((c) => c.name === 'start_pick'));
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'wb');
    assert.equal(await text(page, 'wbPick'), 'Sampling…');
    assert.equal(await page.evaluate(() => document.getElementById('wbPick').disabled), true);
    const calls = await page.evaluate(() => window.__shellCalls.map((c) => [c.name, c.args]).slice(-2));
    assert.deepEqual(calls, [['screen_permission', { prompt: true }], ['start_pick', { sampleSize: 5 }]]);
    await page.evaluate(() => window.__shellEmit('pick-result', { r: 128, g: 128, b: 128, clipped: false, samplePoints: 25 }));
    await page.waitForFunction(() => !document.getElementById('wbPick').disabled);
    assert.equal(await pickMarkup(page), markup);
    assert.equal(await text(page, 'wbScore'), 'Neutral');
    assert.equal(await text(page, 'logCount'), '1');
  });

  test('a cancelled pick changes nothing; a failed one shows its text on the warning line', async (t) => {
    const page = await open(t);
    await pickOnce(page, null);
    assert.equal(await text(page, 'wbRgb'), '— — —');
    assert.equal(await shown(page, 'wbWarn'), false);
    assert.equal(await text(page, 'logCount'), '0');
    await page.evaluate(() => {
      window.__shellReplies.start_pick = { error: 'Screen capture failed: no display' };
    });
    await page.click('#wbPick');
    await page.waitForFunction(() => !document.getElementById('wbWarn').classList.contains('hidden'));
    assert.equal(await text(page, 'wbWarn'), 'Screen capture failed: no display');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#wbPick .label-long, #wbPick .label-short').length), 2);
  });

  test('refused consent shows the banner and never starts a pick', async (t) => {
    const page = await open(t, { replies: { screen_permission: { granted: false, canOpenSettings: true, message: 'Allow screen capture' } } });
    await page.click('#wbPick');
    await page.waitForFunction(() => window.__shellCalls.filter((c) => c.name === 'screen_permission').length === 2);
    assert.equal(await shown(page, 'permBanner'), true);
    assert.equal(await page.evaluate(() => window.__shellCalls.some((c) => c.name === 'start_pick')), false);
    assert.equal(await page.evaluate(() => document.getElementById('wbPick').disabled), false);
  });
});

describe('brand, light source and calibration', { concurrency: 4 }, () => {
  const controls = (page) =>
    page.evaluate(() => ({
      camera: document.getElementById('wbCamera').value,
      title: document.getElementById('wbCardTitle').textContent,
      badge: [document.getElementById('wbCalBadge').textContent, document.getElementById('wbCalBadge').className],
      target: document.getElementById('wbTarget').value,
      kelvin: document.getElementById('wbTargetK').value,
      kelvinShown: !document.getElementById('wbKelvinWrap').classList.contains('hidden'),
    }));

  test('persist across a reload; Kelvin entries outside 2500–10000 are ignored', async (t) => {
    const page = await open(t, { storage: { 'ks-cal-nikon': JSON.stringify({ duvPerUnit: 0.0012345, runs: 2, date: '2026-01-01' }) } });
    assert.deepEqual(await controls(page), {
      camera: 'canon', title: 'Canon Custom WB', badge: ['using estimated default', 'badge'], target: 'flash', kelvin: '5600', kelvinShown: false,
    });
    await page.selectOption('#wbCamera', 'nikon');
    await page.selectOption('#wbTarget', 'custom');
    const entries = [['2400', '5600'], ['10050', '5600'], ['2500', '2500'], ['10000', '10000'], ['5000.5', '10000']];
    for (const [typed, kept] of entries) {
      await page.fill('#wbTargetK', typed);
      assert.equal(await page.evaluate(() => localStorage.getItem('ks-wb-kelvin') ?? '5600'), kept, typed);
    }
    assert.equal(await text(page, 'wbTargetHint'), 'The colour temperature your test photo was shot at.');
    await page.reload();
    await waitForStartUp(page);
    assert.deepEqual(await controls(page), {
      camera: 'nikon', title: 'Nikon Custom WB', badge: ['calibrated 0.00123/unit', 'badge good'], target: 'custom', kelvin: '10000', kelvinShown: true,
    });
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-wb-target-explicit')), '1');
  });

  test('corrupt stored brand, calibration and light source fall back; "camera" without a camera shows flash', async (t) => {
    const page = await open(t, { storage: { 'ks-camera': 'leica', 'ks-cal-canon': '{oops', 'ks-wb-target': 'camera', 'ks-wb-kelvin': '99999' } });
    const seen = await controls(page);
    assert.deepEqual(seen, {
      camera: 'canon', title: 'Canon Custom WB', badge: ['using estimated default', 'badge'], target: 'flash', kelvin: '5600', kelvinShown: false,
    });
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-wb-target')), 'camera');
    assert.equal(await page.evaluate(() => document.querySelector('#wbTarget option[value="camera"]').hidden), true);
  });

  test('changing the light source re-reads the shown sample through the new anchor and hides the verdict', async (t) => {
    const page = await open(t);
    await pickOnce(page, { r: 128, g: 128, b: 128, clipped: false });
    assert.match(await text(page, 'wbDetail'), /anchor 5600K \(Flash \/ strobe\) · tint step estimated — calibrate for accuracy$/);
    await page.selectOption('#wbTarget', 'tungsten');
    assert.match(await text(page, 'wbDetail'), /anchor 3200K \(Tungsten\)/);
    assert.equal(await text(page, 'wbKelvin'), '3200K');
    assert.equal(await text(page, 'logCount'), '1');
  });
});
