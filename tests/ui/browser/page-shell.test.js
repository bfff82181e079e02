'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, startHarness, waitForStartUp } = require('./support/browser.js');

let harness;
before(async () => {
  harness = await startHarness({ instrumented: true });
});
after(async () => {
  await harness?.close();
});

async function open(t, options) {
  const { page, context } = await openPage(harness, options);
  t.after(() => context.close());
  return page;
}

function shellCalls(page) {
  return page.evaluate(() => window.__shellCalls.map((c) => ({ name: c.name, args: c.args })));
}

function hookCalls(page) {
  return page.evaluate(() => window.__fake.calls.slice());
}

function clearHookCalls(page) {
  return page.evaluate(() => {
    window.__fake.calls.length = 0;
  });
}

// Counts clicks the way an operator would notice them: the button's own click handler.
function countClicks(page, ids) {
  return page.evaluate((list) => {
    window.__clicks = {};
    for (const id of list) {
      window.__clicks[id] = 0;
      document.getElementById(id).addEventListener('click', () => {
        window.__clicks[id] += 1;
      });
    }
  }, ids);
}

function clicks(page) {
  return page.evaluate(() => ({ ...window.__clicks }));
}

function afterTwoFrames(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
}

describe('start-up', { concurrency: 4 }, () => {
  test('asks for the platform, then probes consent without prompting, and sets up and boots the features in order', async (t) => {
    const page = await open(t);
    const calls = await shellCalls(page);
    assert.deepEqual(calls.slice(0, 2), [
      { name: 'platform_info', args: {} },
      { name: 'screen_permission', args: { prompt: false } },
    ]);
    assert.deepEqual(await hookCalls(page), [
      'setupWbTab', 'setupExpTab', 'setupWizard', 'setupIntake',
      'setupSessionLog', 'setupCamera', 'setupShooting', 'setupGuide',
      'renderAppliedNote', 'applyCameraUI', 'applyWbTargetUI', 'applyTargetUI',
      'placeExposureBar', 'syncGuideOptions', 'renderGuideReady', 'initCamera',
      'refitWbSampler', 'refitExpSampler', 'refitGuideSampler',
    ]);
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'guide');
  });

  test('Linux reports "linux" and gets the tokens of any other system', async (t) => {
    const page = await open(t);
    const facts = await page.evaluate(() => {
      const p = window.KSPlatform;
      return { os: p.os, mod: p.mod, enter: p.enter, dataOs: document.documentElement.dataset.os };
    });
    assert.deepEqual(facts, { os: 'other', mod: 'Ctrl', enter: 'Enter', dataOs: 'other' });
  });

  test('a failing platform_info keeps the guess and start-up still completes', async (t) => {
    const page = await open(t, { replies: { platform_info: { error: 'no platform' } } });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.os), 'other');
    assert.ok((await shellCalls(page)).some((c) => c.name === 'screen_permission'));
  });

  test('the window effect fact puts the translucency class on the root', async (t) => {
    const page = await open(t, { replies: { platform_info: { os: 'windows', windowEffect: true, nativeMenu: false } } });
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('has-window-effect')), true);
  });

  test('a live-view frame load redraws the box and equalises the frame', async (t) => {
    const page = await open(t);
    await clearHookCalls(page);
    await page.evaluate(() => document.getElementById('gLiveImg').dispatchEvent(new Event('load')));
    assert.deepEqual(await hookCalls(page), ['drawLiveBox', 'equaliseLiveFrame']);
  });
});

describe('tabs', { concurrency: 4 }, () => {
  async function tabState(page) {
    return page.evaluate(() => ({
      button: [...document.querySelectorAll('.tab.active')].map((b) => b.dataset.tab),
      panel: [...document.querySelectorAll('.panel.active')].map((p) => p.id),
      body: document.body.dataset.tab,
    }));
  }

  test('switch by click and by Ctrl+1 / Ctrl+2, keeping button, panel and body in step', async (t) => {
    const page = await open(t);
    const steps = [
      [() => page.click('.tab[data-tab="exp"]'), 'exp'],
      [() => page.keyboard.press('Control+1'), 'wb'],
      [() => page.keyboard.press('Control+2'), 'exp'],
      [() => page.click('.tab[data-tab="guide"]'), 'guide'],
    ];
    for (const [act, name] of steps) {
      await act();
      assert.deepEqual(await tabState(page), { button: [name], panel: [`tab-${name}`], body: name });
    }
  });

  test('quick switches tell the other concerns each time but re-fit the frames once', async (t) => {
    const page = await open(t);
    await clearHookCalls(page);
    await page.evaluate(() => {
      document.querySelector('.tab[data-tab="wb"]').click();
      document.querySelector('.tab[data-tab="guide"]').click();
    });
    await afterTwoFrames(page);
    assert.deepEqual(await hookCalls(page), [
      'placeExposureBar', 'renderWbPrimary', 'showGuideLive',
      'placeExposureBar', 'renderWbPrimary', 'showGuideLive', 'renderGuideReady',
      'refitWbSampler', 'refitExpSampler', 'refitGuideSampler',
    ]);
  });

  test('a failing re-fit does not stop the other frames; a resize redraws the live box while live', async (t) => {
    const page = await open(t);
    await page.evaluate(() => {
      window.__fake.failing.add('refitWbSampler');
      window.__fake.liveOn = true;
      window.__fake.calls.length = 0;
    });
    await page.setViewportSize({ width: 1100, height: 760 });
    await afterTwoFrames(page);
    const calls = await hookCalls(page);
    assert.ok(calls.includes('drawLiveBox'));
    assert.deepEqual(calls.filter((c) => c.startsWith('refit')), ['refitWbSampler', 'refitExpSampler', 'refitGuideSampler']);
  });
});

describe('theme', { concurrency: 4 }, () => {
  const bodyTheme = (page) => page.evaluate(() => document.body.dataset.theme);
  const stored = (page) => page.evaluate(() => localStorage.getItem('ks-theme'));

  test('starts dark, toggles by button and Ctrl+T, and survives a reload', async (t) => {
    const page = await open(t);
    assert.equal(await bodyTheme(page), 'dark');
    await page.click('#themeToggle');
    assert.equal(await bodyTheme(page), 'light');
    assert.equal(await stored(page), 'light');
    await page.reload();
    await waitForStartUp(page);
    assert.equal(await bodyTheme(page), 'light');
    await page.keyboard.press('Control+t');
    assert.equal(await bodyTheme(page), 'dark');
    assert.equal(await stored(page), 'dark');
  });

  test('an unknown stored theme is put on the body unchanged and toggles to dark', async (t) => {
    const page = await open(t, { storage: { 'ks-theme': 'sepia' } });
    assert.equal(await bodyTheme(page), 'sepia');
    await page.click('#themeToggle');
    assert.equal(await bodyTheme(page), 'dark');
  });
});

describe('help', { concurrency: 4 }, () => {
  async function helpState(page) {
    return page.evaluate(() => {
      const toggle = document.getElementById('helpToggle');
      return {
        on: document.body.classList.contains('help-on'),
        label: toggle.textContent,
        pressed: toggle.getAttribute('aria-pressed'),
        shown: getComputedStyle(document.getElementById('guideHelp')).display !== 'none',
        stored: localStorage.getItem('ks-help'),
      };
    });
  }

  test('shown at first, toggled off and on, and remembered across a reload', async (t) => {
    const page = await open(t);
    assert.deepEqual(await helpState(page), { on: true, label: '? Hide guide', pressed: 'true', shown: true, stored: '1' });
    await page.click('#helpToggle');
    assert.deepEqual(await helpState(page), { on: false, label: '? Help', pressed: 'false', shown: false, stored: '0' });
    await page.reload();
    await waitForStartUp(page);
    assert.equal((await helpState(page)).on, false);
    await page.click('#helpToggle');
    assert.deepEqual(await helpState(page), { on: true, label: '? Hide guide', pressed: 'true', shown: true, stored: '1' });
  });

  test('any stored value but "0" shows help', async (t) => {
    const page = await open(t, { storage: { 'ks-help': 'yes' } });
    assert.equal((await helpState(page)).on, true);
  });
});

describe('About box', { concurrency: 4 }, () => {
  const isOpen = (page) => page.evaluate(() => !document.getElementById('aboutOverlay').classList.contains('hidden'));

  async function openAbout(page) {
    await page.click('#aboutBtn');
    await page.waitForFunction(() => !document.getElementById('aboutOverlay').classList.contains('hidden'));
  }

  async function frameIsDark(page) {
    const frame = page.frameLocator('#aboutLicences');
    await frame.locator('h1').waitFor();
    return page.evaluate(() => {
      const doc = document.getElementById('aboutLicences').contentDocument;
      return doc.documentElement.classList.contains('dark');
    });
  }

  test('shows the version and the notices in the current theme, following a theme change', async (t) => {
    const page = await open(t);
    await openAbout(page);
    assert.equal(await page.textContent('#aboutTitle'), 'Kestrane 1.0.5');
    assert.match(await page.getAttribute('#aboutLicences', 'src'), /licenses\.html#dark$/);
    assert.equal(await frameIsDark(page), true);
    await page.keyboard.press('Escape');
    await page.click('#themeToggle');
    await openAbout(page);
    assert.match(await page.getAttribute('#aboutLicences', 'src'), /licenses\.html#light$/);
    await page.waitForFunction(() => !document.getElementById('aboutLicences').contentDocument.documentElement.classList.contains('dark'));
    assert.equal(await frameIsDark(page), false);
  });

  test('a failing version query leaves the title as it was and still opens the box', async (t) => {
    const page = await open(t, { appVersion: { error: 'no version' } });
    await openAbout(page);
    assert.equal(await page.textContent('#aboutTitle'), 'Kestrane ');
  });

  const closers = [
    ['Escape', (page) => page.keyboard.press('Escape')],
    ['Space', (page) => page.keyboard.press(' ')],
    ['the Close button', (page) => page.click('#aboutClose')],
    ['a click on the backdrop', (page) => page.mouse.click(5, 5)],
  ];
  for (const [how, close] of closers) {
    test(`closes with ${how} without pressing the shutter`, async (t) => {
      const page = await open(t);
      await countClicks(page, ['gPrimary']);
      await openAbout(page);
      await close(page);
      assert.equal(await isOpen(page), false);
      assert.equal((await clicks(page)).gPrimary, 0);
    });
  }

  test('stays open for Enter, other keys and a click on its card; a Ctrl shortcut still runs', async (t) => {
    const page = await open(t);
    await countClicks(page, ['gPrimary']);
    await openAbout(page);
    for (const key of ['Enter', 'a', 'x']) await page.keyboard.press(key);
    await page.click('#aboutTitle');
    assert.equal(await isOpen(page), true);
    assert.equal((await clicks(page)).gPrimary, 0);
    await page.keyboard.press('Control+t');
    assert.equal(await page.evaluate(() => document.body.dataset.theme), 'light');
    await page.keyboard.press('Control+2');
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'exp');
  });
});

describe('About box as a modal dialog', { concurrency: 4 }, () => {
  const notices = (page) => page.frameLocator('#aboutLicences');

  async function openWithNotices(page) {
    await page.click('#aboutBtn');
    await page.waitForFunction(() => !document.getElementById('aboutOverlay').classList.contains('hidden'));
    await notices(page).locator('a[href]').first().waitFor();
  }

  // Where the keyboard is: an id on the page, or the link focused inside the notices.
  function focusPlace(page) {
    return page.evaluate(() => {
      const active = document.activeElement;
      if (active?.id !== 'aboutLicences') return active?.id || active?.tagName;
      const inner = active.contentDocument.activeElement;
      return `notices ${inner.getAttribute('href') ?? inner.tagName}`;
    });
  }

  const isOpen = (page) => page.evaluate(() => !document.getElementById('aboutOverlay').classList.contains('hidden'));
  const clickNotices = (page) => notices(page).locator('h1').click();
  const press = (key) => (page) => page.keyboard.press(key);

  const cases = [
    ['opening moves the focus into the dialog', [], 'aboutOverlay', true],
    ['Tab walks to the close button, then into the notices', [press('Tab'), press('Tab')], 'notices #LGPL-2.1-or-later', true],
    ['Shift+Tab from the close button wraps to the last link of the notices', [press('Tab'), press('Shift+Tab')], 'notices #X11', true],
    ['Tab from the last link of the notices wraps to the close button', [press('Shift+Tab'), press('Tab')], 'aboutClose', true],
    ['Esc from the close button closes and gives the focus back to About', [press('Tab'), press('Escape')], 'aboutBtn', false],
    ['Esc after a click inside the notices closes', [clickNotices, press('Escape')], 'aboutBtn', false],
    ['Space after a click inside the notices closes', [clickNotices, press(' ')], 'aboutBtn', false],
  ];
  for (const [name, steps, focus, staysOpen] of cases) {
    test(name, async (t) => {
      const page = await open(t);
      await openWithNotices(page);
      for (const step of steps) await step(page);
      assert.equal(await isOpen(page), staysOpen);
      assert.equal(await focusPlace(page), focus);
    });
  }

  test('Enter and Space with the focus behind the box do not reach the tabs underneath', async (t) => {
    const page = await open(t);
    await countClicks(page, ['gPrimary']);
    await page.focus('.tab[data-tab="wb"]');
    await page.evaluate(() => document.getElementById('aboutBtn').click());
    await notices(page).locator('a[href]').first().waitFor();
    await page.keyboard.press('Enter');
    for (let i = 0; i < 10; i += 1) await page.keyboard.press('Tab');
    assert.match(await focusPlace(page), /^(aboutClose|notices #)/);
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'guide');
    await page.keyboard.press(' ');
    assert.equal(await isOpen(page), false);
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'guide');
    assert.equal((await clicks(page)).gPrimary, 0);
  });

  test('the notices keep the theme after following a link and follow Ctrl+T while open', async (t) => {
    const page = await open(t);
    await openWithNotices(page);
    const noticesState = () => page.evaluate(() => {
      const win = document.getElementById('aboutLicences').contentWindow;
      return { hash: win.location.hash, dark: win.document.documentElement.classList.contains('dark') };
    });
    await notices(page).locator('a[href="#MIT"]').click();
    assert.deepEqual(await noticesState(), { hash: '#MIT', dark: true });
    await page.keyboard.press('Control+t');
    assert.equal(await page.evaluate(() => document.body.dataset.theme), 'light');
    await page.waitForFunction(() => !document.getElementById('aboutLicences').contentDocument.documentElement.classList.contains('dark'));
    await page.focus('#aboutClose');
    await page.keyboard.press('Control+t');
    await page.waitForFunction(() => document.getElementById('aboutLicences').contentDocument.documentElement.classList.contains('dark'));
    assert.equal(await isOpen(page), true);
  });
});

describe('keyboard routing', { concurrency: 4 }, () => {
  test('Space on the guided tab presses the shoot button once, not the focused button', async (t) => {
    const page = await open(t);
    await countClicks(page, ['gPrimary', 'themeToggle']);
    await page.focus('#themeToggle');
    await page.keyboard.down(' ');
    await page.keyboard.down(' ');
    await page.keyboard.down(' ');
    await page.keyboard.up(' ');
    assert.deepEqual(await clicks(page), { gPrimary: 1, themeToggle: 0 });
    assert.equal(await page.evaluate(() => document.activeElement.id), '');
    assert.equal(await page.evaluate(() => document.body.dataset.theme), 'dark');
  });

  test('Enter held presses the guided button that carries accept once, never the focused one', async (t) => {
    const page = await open(t);
    await page.evaluate(() => {
      const second = document.getElementById('gSecondary');
      second.classList.remove('hidden');
      second.dataset.key = 'accept';
      second.textContent = 'Use this exposure';
    });
    await countClicks(page, ['gPrimary', 'gSecondary', 'helpToggle']);
    await page.focus('#helpToggle');
    await page.keyboard.down('Enter');
    await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    assert.deepEqual(await clicks(page), { gPrimary: 0, gSecondary: 1, helpToggle: 0 });
  });

  const shootCases = [
    ['primary hidden: Retake photo takes Space', { gPrimary: 'hidden', gRetake: 'shown' }, 'gRetake'],
    ['primary disabled, secondary shoots', { gPrimary: 'disabled', gSecondary: 'shoot' }, 'gSecondary'],
    ['nothing carries shoot and no retake', { gPrimary: 'hidden' }, null],
  ];
  for (const [name, setup, expected] of shootCases) {
    test(`Space on the guided tab: ${name}`, async (t) => {
      const page = await open(t);
      await page.evaluate((s) => {
        const el = (id) => document.getElementById(id);
        if (s.gPrimary === 'hidden') el('gPrimary').classList.add('hidden');
        if (s.gPrimary === 'disabled') el('gPrimary').disabled = true;
        if (s.gRetake === 'shown') el('gRetake').classList.remove('hidden');
        if (s.gSecondary) {
          el('gSecondary').classList.remove('hidden');
          el('gSecondary').dataset.key = s.gSecondary;
        }
      }, setup);
      await countClicks(page, ['gPrimary', 'gSecondary', 'gRetake']);
      await page.keyboard.press(' ');
      const counts = await clicks(page);
      for (const id of ['gPrimary', 'gSecondary', 'gRetake']) assert.equal(counts[id], id === expected ? 1 : 0, id);
    });
  }

  test('typing in fields and selects is not a command; keys on the paste catcher are', async (t) => {
    const page = await open(t);
    await countClicks(page, ['gPrimary']);
    await page.focus('#sampleSize');
    await page.keyboard.press(' ');
    await page.evaluate(() => document.getElementById('camDelay').focus());
    await page.keyboard.type('12');
    assert.equal((await clicks(page)).gPrimary, 0);
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'guide');
    await page.focus('#pasteCatcher');
    await page.keyboard.press(' ');
    assert.equal((await clicks(page)).gPrimary, 1);
  });

  test('Space on a manual tab shoots only when the camera bar is shown and Shoot is enabled', async (t) => {
    const page = await open(t);
    await page.click('.tab[data-tab="exp"]');
    await countClicks(page, ['camShoot']);
    await page.keyboard.press(' ');
    await page.evaluate(() => document.getElementById('cameraBar').classList.remove('hidden'));
    await page.keyboard.press(' ');
    await page.evaluate(() => {
      document.getElementById('camShoot').disabled = false;
    });
    await page.keyboard.press(' ');
    assert.equal((await clicks(page)).camShoot, 1);
  });

  test('Enter and A apply the white balance only while the apply row is shown and enabled', async (t) => {
    const page = await open(t);
    await page.click('.tab[data-tab="wb"]');
    await countClicks(page, ['wbApply']);
    await page.keyboard.press('Enter');
    await page.keyboard.press('a');
    assert.equal((await clicks(page)).wbApply, 0);
    await page.evaluate(() => document.getElementById('wbApplyRow').classList.remove('hidden'));
    await page.keyboard.press('Enter');
    await page.keyboard.press('a');
    await page.keyboard.press('Shift+A');
    assert.equal((await clicks(page)).wbApply, 3);
    await page.evaluate(() => {
      document.getElementById('wbApply').disabled = true;
    });
    await page.keyboard.press('a');
    assert.equal((await clicks(page)).wbApply, 3);
  });

  test('Esc closes open guided Settings first and leaves a running run alone; the next Esc stops it', async (t) => {
    const page = await open(t);
    await page.evaluate(() => {
      window.__fake.phase = 'running';
      window.__fake.calls.length = 0;
    });
    await page.click('#gOptions summary');
    assert.equal(await page.evaluate(() => document.getElementById('gOptions').open), true);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('gOptions').open), false);
    assert.deepEqual(await hookCalls(page), []);
    await page.keyboard.press('Escape');
    assert.deepEqual(await hookCalls(page), ['stopGuide']);
  });

  test('Esc outside a run stops nothing', async (t) => {
    const page = await open(t);
    await clearHookCalls(page);
    await page.keyboard.press('Escape');
    assert.deepEqual(await hookCalls(page), []);
  });
});

describe('shortcuts and commands', { concurrency: 4 }, () => {
  test('the editing keys and unbound keys reach the web view; bound keys are taken', async (t) => {
    const page = await open(t);
    await page.evaluate(() => {
      window.__taken = [];
      const handler = (e) => window.__taken.push(e.key.toLowerCase());
      window.KSPlatform.bindShortcuts({ c: handler, v: handler, x: handler, a: handler, z: handler, k: handler });
      window.__prevented = [];
      window.addEventListener('keydown', (e) => {
        if (e.ctrlKey || e.metaKey) window.__prevented.push([e.key.toLowerCase(), e.defaultPrevented]);
      });
    });
    for (const key of ['c', 'v', 'x', 'a', 'z', 'k', 'j']) await page.keyboard.press(`Control+${key}`);
    await page.keyboard.press('Meta+k');
    await page.keyboard.press('Control+Alt+k');
    const result = await page.evaluate(() => ({ taken: window.__taken, prevented: window.__prevented }));
    assert.deepEqual(result.taken, ['k', 'k']);
    assert.deepEqual(result.prevented.filter(([, p]) => p).map(([k]) => k), ['k', 'k']);
  });

  test('a native menu bar owns the shortcuts', async (t) => {
    const page = await open(t, { replies: { platform_info: { os: 'linux', windowEffect: false, nativeMenu: true } } });
    await page.keyboard.press('Control+2');
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'guide');
    await page.evaluate(() => window.__shellEmit('menu', 'tab-exp'));
    assert.equal(await page.evaluate(() => document.body.dataset.tab), 'exp');
  });

  const openImageCases = [
    ['guide', 'fileInput'],
    ['exp', 'fileInput'],
    ['wb', 'wbFile'],
  ];
  for (const [tab, chooser] of openImageCases) {
    test(`Ctrl+O on the ${tab} tab opens ${chooser}`, async (t) => {
      const page = await open(t);
      await page.click(`.tab[data-tab="${tab}"]`);
      await countClicks(page, ['fileInput', 'wbFile']);
      await page.keyboard.press('Control+o');
      const counts = await clicks(page);
      assert.equal(counts[chooser], 1);
      assert.equal(counts.fileInput + counts.wbFile, 1);
    });
  }

  test('Ctrl+P picks, Ctrl+Shift+R confirms, and menu events run the same commands', async (t) => {
    const page = await open(t);
    await clearHookCalls(page);
    await page.keyboard.press('Control+p');
    await page.keyboard.press('Control+Shift+R');
    await page.evaluate(() => {
      window.__shellEmit('menu', 'pick');
      window.__shellEmit('menu', 'no-such-command');
      window.__shellEmit('menu', 'toggle-theme');
    });
    const calls = (await hookCalls(page)).filter((c) => c === 'startPick' || c === 'armConfirm');
    assert.deepEqual(calls, ['startPick', 'armConfirm', 'startPick']);
    assert.equal(await page.evaluate(() => document.body.dataset.theme), 'light');
  });
});

describe('sample size and delay', { concurrency: 4 }, () => {
  const restoreCases = [
    [{ 'ks-sample-size': '7' }, '3', 3],
    [{ 'ks-sample-size': '10' }, '10', 10],
    [{ 'ks-sample-size': 'big' }, '3', 3],
  ];
  for (const [storage, shown, size] of restoreCases) {
    test(`stored sample size ${storage['ks-sample-size']} restores ${size}`, async (t) => {
      const page = await open(t, { storage });
      assert.equal(await page.inputValue('#sampleSize'), shown);
      assert.equal(await page.evaluate(() => window.__state.sampleSize), size);
    });
  }

  test('a chosen sample size is kept across a reload', async (t) => {
    const page = await open(t);
    await page.selectOption('#sampleSize', '5');
    assert.equal(await page.evaluate(() => window.__state.sampleSize), 5);
    await page.reload();
    await waitForStartUp(page);
    assert.equal(await page.inputValue('#sampleSize'), '5');
  });

  const storedDelayCases = [
    ['45', '5'],
    ['-1', '5'],
    ['0', '0'],
    ['30', '30'],
    ['soon', '5'],
  ];
  for (const [storedDelay, shown] of storedDelayCases) {
    test(`stored delay "${storedDelay}" shows ${shown}`, async (t) => {
      const page = await open(t, { storage: { 'ks-delay': storedDelay } });
      assert.equal(await page.inputValue('#camDelay'), shown);
    });
  }

  const entryCases = [
    ['45', '30'],
    ['x', '0'],
    ['-4', '0'],
    ['12', '12'],
    ['2.5', '3'],
  ];
  test('a Delay entry is clamped to 0–30, written back, stored and kept across a reload', async (t) => {
    const page = await open(t);
    for (const [typed, kept] of entryCases) {
      await page.evaluate((text) => {
        const field = document.getElementById('camDelay');
        field.value = text;
        field.dispatchEvent(new Event('change'));
      }, typed);
      assert.equal(await page.inputValue('#camDelay'), kept, `typed ${typed}`);
      assert.equal(await page.evaluate(() => localStorage.getItem('ks-delay')), kept, `stored for ${typed}`);
    }
    await page.reload();
    await waitForStartUp(page);
    assert.equal(await page.inputValue('#camDelay'), '3');
  });

  test('typing into the Delay field as a user clamps on commit', async (t) => {
    const page = await open(t);
    await page.click('.tab[data-tab="exp"]');
    await page.evaluate(() => document.getElementById('cameraBar').classList.remove('hidden'));
    await page.fill('#camDelay', '45');
    await page.press('#camDelay', 'Tab');
    assert.equal(await page.inputValue('#camDelay'), '30');
  });
});

describe('screen-capture consent', { concurrency: 4 }, () => {
  const cases = [
    ['refused, settings can be opened', { granted: false, canOpenSettings: true, message: 'Allow screen recording' }, true, true, false],
    ['refused, no settings page', { granted: false, canOpenSettings: false, message: 'Ask your administrator' }, true, false, false],
    ['granted', { granted: true, canOpenSettings: false, message: '' }, false, false, true],
    ['no reply', null, false, false, true],
    ['a failing probe', { error: 'probe failed' }, false, false, true],
  ];
  for (const [name, reply, banner, openButton, granted] of cases) {
    test(`${name}: banner ${banner ? 'shown' : 'hidden'}`, async (t) => {
      const page = await open(t, { replies: { screen_permission: reply } });
      const seen = await page.evaluate(() => ({
        banner: !document.getElementById('permBanner').classList.contains('hidden'),
        open: !document.getElementById('permOpen').classList.contains('hidden'),
        text: document.getElementById('permText').textContent,
      }));
      assert.equal(seen.banner, banner);
      if (banner) {
        assert.equal(seen.open, openButton);
        assert.equal(seen.text, reply.message);
      }
      assert.equal(await page.evaluate(() => window.__checkPermission(true)), granted);
      const probe = (await shellCalls(page)).filter((c) => c.name === 'screen_permission');
      assert.deepEqual(probe.map((c) => c.args), [{ prompt: false }, { prompt: true }]);
    });
  }

  test('Open Settings asks the shell to open the system settings', async (t) => {
    const page = await open(t, { replies: { screen_permission: { granted: false, canOpenSettings: true, message: 'm' } } });
    await page.click('#permOpen');
    assert.ok((await shellCalls(page)).some((c) => c.name === 'open_screen_settings'));
  });
});

describe('eyedropper bridge', { concurrency: 4 }, () => {
  test('a pick resolves with the event payload and sends the sample size', async (t) => {
    const page = await open(t);
    const sample = { r: 120.5, g: 121, b: 119.25, clipped: false, samplePoints: 9, sampleDevicePx: 3, display: 7 };
    await page.evaluate(() => {
      window.__picked = window.__pickFromScreen(5);
    });
    await page.evaluate((payload) => window.__shellEmit('pick-result', payload), sample);
    assert.deepEqual(await page.evaluate(() => window.__picked), sample);
    const start = (await shellCalls(page)).find((c) => c.name === 'start_pick');
    assert.deepEqual(start.args, { sampleSize: 5 });
  });

  test('a cancelled pick resolves null; a stray result with nothing pending is dropped', async (t) => {
    const page = await open(t);
    await page.evaluate(() => window.__shellEmit('pick-result', { r: 1, g: 1, b: 1 }));
    const result = await page.evaluate(async () => {
      const pending = window.__pickFromScreen(3);
      window.__shellEmit('pick-result', null);
      return pending;
    });
    assert.equal(result, null);
  });

  test('a second request replaces the first, which never settles', async (t) => {
    const page = await open(t);
    const outcome = await page.evaluate(async () => {
      const settled = [];
      window.__pickFromScreen(3).then(() => settled.push('first'));
      const second = window.__pickFromScreen(3).then((v) => {
        settled.push('second');
        return v;
      });
      window.__shellEmit('pick-result', { r: 2, g: 2, b: 2 });
      window.__shellEmit('pick-result', { r: 9, g: 9, b: 9 });
      const value = await second;
      await new Promise((r) => setTimeout(r, 20));
      return { settled, value };
    });
    assert.deepEqual(outcome, { settled: ['second'], value: { r: 2, g: 2, b: 2 } });
  });

  test('a failing start_pick resolves with its text and never rejects', async (t) => {
    const page = await open(t, { replies: { start_pick: { error: 'Screen capture failed: no display' } } });
    const result = await page.evaluate(() => window.__pickFromScreen(3));
    assert.deepEqual(result, { error: 'Screen capture failed: no display' });
  });

  test('an older request failing late does not drop the newer pending pick', async (t) => {
    const page = await open(t);
    const outcome = await page.evaluate(async () => {
      let failFirst;
      const originalInvoke = window.shell.invoke;
      window.shell.invoke = (name, args) => {
        if (name === 'start_pick' && !failFirst) {
          return new Promise((_, reject) => {
            failFirst = () => reject('busy');
          });
        }
        return originalInvoke(name, args);
      };
      const first = window.__pickFromScreen(3);
      const second = window.__pickFromScreen(3);
      await new Promise((r) => setTimeout(r, 0));
      failFirst();
      const firstValue = await first;
      window.__shellEmit('pick-result', { r: 5, g: 5, b: 5 });
      return { firstValue, secondValue: await second };
    });
    assert.deepEqual(outcome, { firstValue: { error: 'busy' }, secondValue: { r: 5, g: 5, b: 5 } });
  });
});
