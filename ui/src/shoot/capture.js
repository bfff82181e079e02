'use strict';

import { errorText, invoke } from '../bridge.js';
import { cam, camError, lastExposureOpts, live, setLiveStatus, setLiveView } from '../camera/index.js';
import { byId } from '../dom.js';
import { KSW } from '../science.js';
import { beep } from './beep.js';

const TICK_MS = 1000;
const HOLD_FROM_S = 2;
const SHOT_URL = () => globalThis.shell?.resourceUrl('latest', 'ksshot');
const NOT_READ_BACK = 'the captured frame could not be read back';

// The body counts the same delay itself and hands the sensor from live view to
// the shutter 2 s before the shot; the page's countdown shows and sounds it.
function countdown(seconds, button) {
  let left = seconds;
  let shutterSounded = false;
  const tick = () => {
    button.textContent = left > 0 ? `⬤ Shooting in ${left}…` : '⬤ Capturing…';
    if (left >= 1 && left <= 3) beep(880, 110);
    // The transfer can take seconds after zero; the shutter tone marks the one moment.
    if (left === 0 && !shutterSounded) {
      shutterSounded = true;
      beep(1320, 320);
    }
    if (live.on && left <= HOLD_FROM_S) {
      live.holding = true;
      setLiveStatus(left > 0 ? 'Hold still…' : 'Capturing', true);
    }
  };
  tick();
  return setInterval(() => {
    left = Math.max(0, left - 1);
    tick();
  }, TICK_MS);
}

function operatorIso() {
  const opts = lastExposureOpts;
  const choice = opts?.iso?.find((c) => c.value === opts.isoCurrent);
  return KSW.isoFromLabel(choice?.label);
}

// Only a boosted live view can leave the ISO raised, so only then is the photo's
// own ISO held against the operator's.
function refuseLiveViewIso(boosted) {
  if (!boosted || !cam.lastShot || !lastExposureOpts) return;
  const expected = operatorIso();
  if (!KSW.shotIsoWrong(cam.lastShot.iso, expected)) return;
  throw `This photo was taken at ISO ${cam.lastShot.iso}, not your ISO ${expected} — the ISO raised for live view was not put back. The photo has not been used. Check the camera’s ISO, then take it again.`;
}

function parseShot(bytes) {
  try {
    return KSW.parseCanonShotWb(bytes);
  } catch {
    return null;
  }
}

async function shootAndFetch(seconds, boosted) {
  const result = await invoke('camera_trigger', { delayMs: seconds * 1000 });
  const response = await fetch(SHOT_URL());
  if (!response.ok) throw NOT_READ_BACK;
  const bytes = new Uint8Array(await response.arrayBuffer());
  cam.lastShot = parseShot(bytes);
  refuseLiveViewIso(boosted);
  return { result, bytes };
}

// The photo takes the frame: the body left live view to shoot, so a held live
// frame must not stay on screen. Live view the operator wants comes back with
// the next countdown.
function endLiveView() {
  return live.on ? setLiveView(false, true) : undefined;
}

// The one way the page takes a photo. Resolves with the JPEG as a file named as
// the camera named it; rejects with the text to show.
export async function captureFrame({ seconds, button }) {
  if (!cam.connected) throw 'No camera connected.';
  if (cam.busy) throw 'The camera is busy.';
  cam.busy = true;
  byId('camShoot').disabled = true;
  camError('');
  const content = [...button.childNodes].map((node) => node.cloneNode(true));
  const timer = countdown(seconds, button);
  try {
    const boosted = live.on && live.brightened;
    let shot;
    try {
      shot = await shootAndFetch(seconds, boosted);
    } catch (err) {
      await endLiveView();
      throw errorText(err);
    }
    byId('camStatus').textContent = `${shot.result.filename} — saved`;
    await endLiveView();
    return new File([shot.bytes], shot.result.filename, { type: 'image/jpeg' });
  } finally {
    clearInterval(timer);
    button.replaceChildren(...content);
    cam.busy = false;
    byId('camShoot').disabled = !cam.connected;
  }
}
