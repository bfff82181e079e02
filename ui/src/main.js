'use strict';

// Sets the platform's labels and asks the shell for its facts before any feature
// is wired.
import '../platform.js';
import { bindAbout } from './about.js';
import { bindCommands } from './commands.js';
import { byId } from './dom.js';
import { bindHelp, restoreHelp } from './help.js';
import { bindKeyboard } from './keyboard.js';
import { bindPermission, checkPermission } from './permission.js';
import { listenForPicks } from './pick.js';
import { bindResize } from './refit.js';
import { setupSettings } from './settings.js';
import { activeTab, bindTabs } from './tabs.js';
import { applyStoredTheme, toggleTheme } from './theme.js';
import { drawLiveBox, equaliseLiveFrame, initCamera, placeExposureBar, setupCamera } from './camera/index.js';
import { applyTargetUI, setupExpTab } from './exposure/index.js';
import { renderGuideReady, setupGuide, syncGuideOptions } from './guide/index.js';
import { setupIntake } from './intake/index.js';
import { setupSessionLog } from './log/index.js';
import { renderAppliedNote, setupShooting } from './shoot/index.js';
import { applyCameraUI, applyWbTargetUI, setupWbTab } from './wb/index.js';
import { setupWizard } from './wizard/index.js';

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

// Each tab creates its photo frame before wiring its controls; intake and the
// log come next, then the camera and the guided machinery that lean on them.
function wireFeatures() {
  setupWbTab();
  setupExpTab();
  setupWizard();
  setupIntake();
  setupSessionLog();
  setupCamera();
  setupShooting();
  setupGuide();
  bindKeyboard();
  bindCommands(window.KSPlatform);
}

function boot() {
  renderAppliedNote();
  applyCameraUI();
  applyWbTargetUI();
  applyTargetUI();
  document.body.dataset.tab = activeTab();
  placeExposureBar();
  byId('gLiveImg').addEventListener('load', () => {
    drawLiveBox();
    equaliseLiveFrame();
  });
  syncGuideOptions();
  renderGuideReady();
  initCamera();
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
