'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const esbuild = require('esbuild');
const { chromium } = require('playwright-core');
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

// The page loads the bundle, not the modules: rebuild whenever a module is newer.
function ensureRendererBuilt() {
  const bundle = path.join(UI_ROOT, 'renderer.js');
  const built = fs.existsSync(bundle) ? fs.statSync(bundle).mtimeMs : 0;
  if (built >= newestSourceTime(path.join(UI_ROOT, 'src'))) return;
  execFileSync('npm', ['run', '--silent', 'build:ui'], { cwd: REPO_ROOT, stdio: 'inherit' });
}

const FEATURES = ['camera', 'exposure', 'guide', 'intake', 'log', 'shoot', 'wb', 'wizard'];
const FEATURE_ENTRY = /[/\\]ui[/\\]src[/\\](\w+)[/\\]index\.js$/;

// Every import of a feature folder's entry resolves to its recording fake, so the
// shell is tested alone and sees exactly the calls it makes.
const fakeFeatures = {
  name: 'fake-features',
  setup(build) {
    build.onResolve({ filter: /\/index\.js$/ }, ({ path: request, resolveDir }) => {
      const match = FEATURE_ENTRY.exec(path.resolve(resolveDir, request));
      if (!match || !FEATURES.includes(match[1])) return undefined;
      return { path: path.join(__dirname, 'fakes', `${match[1]}.js`) };
    });
  },
};

// The page shell with recording stand-ins for the features.
async function instrumentedRenderer() {
  const result = await esbuild.build({
    entryPoints: [path.join(__dirname, 'instrumented-entry.js')],
    bundle: true,
    format: 'iife',
    write: false,
    logLevel: 'warning',
    plugins: [fakeFeatures],
  });
  return result.outputFiles[0].text;
}

// The fake camera body as one script the page runs before its own.
async function fakeBodyScript() {
  const result = await esbuild.build({
    entryPoints: [path.join(__dirname, 'fake-body', 'install.js')],
    bundle: true,
    format: 'iife',
    write: false,
    logLevel: 'warning',
  });
  return result.outputFiles[0].text;
}

// instrumented: serve the shell with fake later concerns instead of the shipped bundle.
async function startHarness({ instrumented = false } = {}) {
  ensureRendererBuilt();
  const overrides = instrumented ? { '/renderer.js': await instrumentedRenderer() } : {};
  const server = await startServer(overrides);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
  return {
    server,
    browser,
    bodyScript: await fakeBodyScript(),
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// A fresh context per page: its own storage, its own mocked shell.
// body: settings of a fake camera body (see fake-body/body.js) that answers the
// camera commands. clock: install Playwright's clock, paused, before the page loads.
// initScript: runs before the page's scripts, after the body is in place.
async function openPage(harness, options = {}) {
  const { replies = {}, appVersion, contextOptions = {}, storage, path: pagePath = '/index.html' } = options;
  const context = await harness.browser.newContext({ viewport: { width: 1280, height: 800 }, ...contextOptions });
  const page = await context.newPage();
  const defaults = { ...DEFAULT_REPLIES };
  if (options.body) delete defaults.camera_status;
  const config = { replies: { ...defaults, ...replies } };
  if (Object.hasOwn(options, 'appVersion')) config.appVersion = appVersion;
  if (options.clock) {
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(3600000);
  }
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

module.exports = { startHarness, openPage, waitForStartUp, startUpTime };
