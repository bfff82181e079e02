'use strict';

// Stands in for the later page concerns: it plugs into the shell the same way they
// will (provide by name, before start-up runs) and records what the shell asks of it.
import { provide } from '../../../../ui/src/hooks.js';
import { checkPermission } from '../../../../ui/src/permission.js';
import { pickFromScreen } from '../../../../ui/src/pick.js';
import { state } from '../../../../ui/src/state.js';

const fake = {
  calls: [],
  phase: 'idle',
  liveOn: false,
  failing: new Set(),
};

const RECORDED = [
  'setupSamplers', 'setupWbTab', 'setupExpTab', 'setupWizard', 'setupIntake',
  'setupSessionLog', 'setupCamera', 'setupShooting', 'setupGuide',
  'renderAppliedNote', 'applyCameraUI', 'applyWbTargetUI', 'applyTargetUI',
  'placeExposureBar', 'syncGuideOptions', 'renderGuideReady', 'initCamera',
  'renderWbPrimary', 'showGuideLive', 'drawLiveBox', 'equaliseLiveFrame',
  'startPick', 'armConfirm', 'stopGuide',
  'refitWbSampler', 'refitExpSampler', 'refitGuideSampler',
];

for (const name of RECORDED) {
  provide(name, () => {
    fake.calls.push(name);
    if (fake.failing.has(name)) throw new Error(`${name} broke`);
  });
}
provide('guidePhase', () => fake.phase);
provide('liveOn', () => fake.liveOn);

// The file choosers and the apply row belong to the manual tabs' own markup.
provide('setupWbTab', () => {
  fake.calls.push('setupWbTab');
  const panel = document.getElementById('tab-wb');
  panel.insertAdjacentHTML('beforeend', `
    <input id="wbFile" type="file" accept="image/*" hidden>
    <div id="wbApplyRow" class="hidden"><button id="wbApply">↗ Apply to camera</button></div>`);
});
provide('setupExpTab', () => {
  fake.calls.push('setupExpTab');
  document.getElementById('tab-exp').insertAdjacentHTML('beforeend', '<input id="fileInput" type="file" accept="image/*" hidden>');
});

window.__fake = fake;
window.__state = state;
window.__pickFromScreen = pickFromScreen;
window.__checkPermission = checkPermission;
