'use strict';

import { bindAbout } from './about.js';
import { bindCommands } from './commands.js';
import { byId } from './dom.js';
import { bindHelp, restoreHelp } from './help.js';
import { call } from './hooks.js';
import { bindKeyboard } from './keyboard.js';
import { bindPermission, checkPermission } from './permission.js';
import { listenForPicks } from './pick.js';
import { bindResize } from './refit.js';
import { setupSettings } from './settings.js';
import { activeTab, bindTabs } from './tabs.js';
import { applyStoredTheme, toggleTheme } from './theme.js';

// Wiring of the samplers, tabs, intake, camera and guided run, in start-up order.
const FEATURE_SETUP = [
  'setupSamplers',
  'setupWbTab',
  'setupExpTab',
  'setupWizard',
  'setupIntake',
  'setupSessionLog',
  'setupCamera',
  'setupShooting',
  'setupGuide',
];

function wireShell() {
  listenForPicks();
  bindPermission();
  applyStoredTheme();
  byId('themeToggle').addEventListener('click', toggleTheme);
  bindAbout();
  bindResize();
  bindTabs();
  bindHelp();
  restoreHelp();
  setupSettings();
}

function wireFeatures() {
  for (const name of FEATURE_SETUP) call(name);
  bindKeyboard();
  bindCommands(window.KSPlatform);
}

function boot() {
  call('renderAppliedNote');
  call('applyCameraUI');
  call('applyWbTargetUI');
  call('applyTargetUI');
  document.body.dataset.tab = activeTab();
  call('placeExposureBar');
  byId('gLiveImg').addEventListener('load', () => {
    call('drawLiveBox');
    call('equaliseLiveFrame');
  });
  call('syncGuideOptions');
  call('renderGuideReady');
  call('initCamera');
}

// Consent is only probed here; the prompt waits until the eyedropper is used.
async function probeConsent() {
  await window.KSPlatform.ready;
  await checkPermission(false);
}

wireShell();
wireFeatures();
boot();
probeConsent();
