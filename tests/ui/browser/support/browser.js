'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const esbuild = require('esbuild');
const { after, before } = require('node:test');
const { chromium } = require('playwright-core');
const { installImageTools } = require('./images.js');
const { installMockShell } = require('./mock-shell.js');
const { startServer, UI_ROOT } = require('./server.js');

const REPO_ROOT = path.resolve(UI_ROOT, '..');
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
];

const DEFAULT_REPLIES = {
  platform_info: { os: 'linux', windowEffect: false, nativeMenu: false },
  screen_permission: { granted: true, canOpenSettings: false, message: '' },
  camera_status: { connected: false, model: '', message: '', supported: false },
};

function newestSourceTime(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).reduce((newest, entry) => {
    const full = path.join(dir, entry.name);
    const time = entry.isDirectory() ? newestSourceTime(full) : fs.statSync(full).mtimeMs;
    return Math.max(newest, time);
  }, 0);
}

const BUNDLED_SCRIPTS = ['color.js', 'workflow.js', 'platform.js'];

// The page loads the bundle, not the modules: rebuild whenever a module is newer.
function ensureRendererBuilt() {
  const bundle = path.join(UI_ROOT, 'renderer.js');
  const built = fs.existsSync(bundle) ? fs.statSync(bundle).mtimeMs : 0;
  const scripts = BUNDLED_SCRIPTS.map((name) => fs.statSync(path.join(UI_ROOT, name)).mtimeMs);
  if (built >= Math.max(newestSourceTime(path.join(UI_ROOT, 'src')), ...scripts)) return;
  execFileSync('npm', ['run', '--silent', 'build:ui'], { cwd: REPO_ROOT, stdio: 'inherit' });
}

const FEATURES = ['camera', 'exposure', 'guide', 'intake', 'log', 'shoot', 'wb', 'wizard'];
const FEATURE_ENTRY = /[/\\]ui[/\\]src[/\\](\w+)[/\\]index\.js$/;

// Every import of a faked feature folder's entry resolves to its fake, so the
// shell is tested alone, without any registry in the product.
function fakeFeatures(fakes) {
  return {
    name: 'fake-features',
    setup(build) {
      build.onResolve({ filter: /\/index\.js$/ }, ({ path: request, resolveDir }) => {
        const match = FEATURE_ENTRY.exec(path.resolve(resolveDir, request));
        if (!match || !Object.hasOwn(fakes, match[1])) return undefined;
        return { path: fakes[match[1]] };
      });
    },
  };
}

async function bundle(entry, fakes) {
  const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    write: false,
    logLevel: 'warning',
    plugins: [fakeFeatures(fakes)],
  });
  return result.outputFiles[0].text;
}

// instrumented: the shell alone, every feature a recording fake.
// handles: the whole page, with handles on its frames and base for the tests.
// renderer: { entry, fakes }, the page built from another entry with some
// feature folders replaced.
async function rendererOverride({ instrumented, handles, renderer }) {
  if (renderer) return { '/renderer.js': await bundle(renderer.entry, renderer.fakes ?? {}) };
  if (instrumented) {
    const recording = Object.fromEntries(FEATURES.map((name) => [name, path.join(__dirname, 'fakes', `${name}.js`)]));
    return { '/renderer.js': await bundle(path.join(__dirname, 'instrumented-entry.js'), recording) };
  }
  if (handles) return { '/renderer.js': await bundle(path.join(__dirname, 'feature-entry.js'), {}) };
  return {};
}

async function startHarness({ instrumented = false, handles = false, renderer = null } = {}) {
  ensureRendererBuilt();
  const overrides = await rendererOverride({ instrumented, handles, renderer });
  const server = await startServer(overrides);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
  return {
    server,
    browser,
    bodyScript: await bundle(path.join(__dirname, 'fake-body', 'install.js'), {}),
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// One harness for a test file: started before its tests, closed after them.
function useHarness(options) {
  let harness;
  before(async () => {
    harness = await startHarness(options);
  });
  after(async () => {
    await harness?.close();
  });
  return () => harness;
}

// A fresh context per page: its own storage, its own mocked shell.
// clock: the options of a Playwright clock installed before the page loads, and
// pauseAt, a time to pause it at before the page's scripts run.
// body: settings of a fake camera body (see fake-body/body.js) that answers the
// camera commands. initScript: runs before the page's scripts, after the body.
async function openPage(harness, options = {}) {
  const { replies = {}, appVersion, contextOptions = {}, storage, clock, path: pagePath = '/index.html' } = options;
  const context = await harness.browser.newContext({ viewport: { width: 1280, height: 800 }, ...contextOptions });
  // Generous: other work on a shared machine can slow a page load far past 30 s.
  context.setDefaultTimeout(120_000);
  const page = await context.newPage();
  if (clock) {
    const { pauseAt, ...install } = clock;
    await page.clock.install(install);
    if (pauseAt !== undefined) await page.clock.pauseAt(pauseAt);
  }
  await page.addInitScript(installImageTools);
  const defaults = { ...DEFAULT_REPLIES };
  if (options.body) delete defaults.camera_status;
  const config = { replies: { ...defaults, ...replies } };
  if (Object.hasOwn(options, 'appVersion')) config.appVersion = appVersion;
  await page.addInitScript(installMockShell, config);
  if (options.body) {
    await page.addInitScript((body) => {
      window.__fakeBodyConfig = body;
    }, options.body);
    await page.addInitScript({ content: harness.bodyScript });
  }
  if (options.initScript) await page.addInitScript(options.initScript);
  if (storage) {
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, storage);
  }
  const pageErrors = [];
  page.on('pageerror', (err) => pageErrors.push(err));
  await page.goto(harness.server.url + pagePath);
  if (pagePath === '/index.html') await waitForStartUp(page);
  return { page, context, pageErrors };
}

// The consent probe is the last step of start-up; its mocked reply settles within
// the same task, so once the call is seen the page has finished starting.
function waitForStartUp(page) {
  return page.waitForFunction(() => window.__shellCalls.some((c) => c.name === 'screen_permission'));
}

// Milliseconds from navigation to the consent probe.
function startUpTime(page) {
  return page.evaluate(() => window.__shellCalls.find((c) => c.name === 'screen_permission').at);
}

module.exports = { bundle, startHarness, useHarness, openPage, waitForStartUp, startUpTime };
