'use strict';

import { readArgs } from './args.js';
import { encodeJpeg, photoWithExif } from './frames.js';
import {
  PRESET_CODES, aeModeName, apertureLabel, compensationLabel, isoLabel, presetKelvin, shutterLabel, wbModeName,
} from './labels.js';

// A tethered body behind the mocked page API: the camera commands answered
// with the camera thread's own replies and texts, and the kslive and ksshot
// schemes served from what the body holds. Timed steps use the page's timers,
// so Playwright's clock drives them.

const NO_CAMERA = 'No camera connected.';
const NOT_FOUND = 'No camera found. Check it is connected by USB, switched on, and that EOS Utility is closed.';
const DISCONNECTED = 'The camera was disconnected. Reconnect the USB cable.';
const NO_LONGER_OFFERS =
  'The camera no longer offers that value — its mode or lens may have changed. Reconnect and try again.';
const NO_KELVIN = '[no-kelvin] This camera has no colour-temperature (Kelvin) white balance.';
const KELVIN_MODES = [9, 24, 25, 26];
const HANDOVER_MS = 2000;
const BOOST_STOPS = 40;
const BOOST_CEILING = 120;
const ISO_WHEN_AUTO = 400;

const LABELS = { iso: isoLabel, aperture: apertureLabel, shutter: shutterLabel, compensation: compensationLabel };

export const DEFAULT_BODY = {
  model: 'Canon EOS R50',
  attached: true,
  startError: '',
  exposure: {
    aeMode: 3,
    iso: { choices: [0, 72, 75, 77, 80, 83, 85, 88, 91, 93, 96, 99, 101, 104, 107, 109, 112, 115, 117, 120], current: 80 },
    aperture: { choices: [0x20, 0x23, 0x25, 0x28, 0x2b, 0x2d, 0x30, 0x33, 0x35, 0x38], current: 0x30 },
    shutter: { choices: [0x60, 0x63, 0x64, 0x68, 0x6b, 0x6c, 0x70, 0x73, 0x75, 0x78], current: 0x70 },
    compensation: { choices: [0xf8, 0xfb, 0xfd, 0x00, 0x03, 0x05, 0x08], current: 0 },
  },
  wb: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 0 },
  // The modes the body lists as allowed; null when it gives no description.
  wbModes: [0, 1, 2, 3, 4, 5, 6, 8, 9],
  // What the body records in its photos over what it reports (a 750D records
  // Custom while it claims colour temperature): any of mode, kelvin, shiftAb,
  // shiftGm, iso.
  records: {},
  // 'ok', 'refused' (the restore message), or 'kept' (claims success, ISO stays raised).
  isoRestore: 'ok',
  liveFrame: { width: 96, height: 64, rgb: [120, 120, 120] },
  // 404s answered after live view starts before the first frame.
  liveWarmup: 0,
  // How long a kslive answer takes.
  liveFetchMs: 0,
  photo: { width: 600, height: 400, rgb: [128, 128, 128] },
  transferMs: 0,
};

function settings(config) {
  const merged = { ...structuredClone(DEFAULT_BODY), ...structuredClone(config) };
  merged.exposure = { ...structuredClone(DEFAULT_BODY.exposure), ...structuredClone(config.exposure ?? {}) };
  merged.wb = { ...DEFAULT_BODY.wb, ...config.wb };
  return merged;
}

function wait(ms) {
  return ms > 0 ? new Promise((resolve) => setTimeout(resolve, ms)) : Promise.resolve();
}

function isoSpeed(code) {
  return code === 0 ? ISO_WHEN_AUTO : Number(isoLabel(code).slice(4));
}

export function createFakeBody(config = {}) {
  const s = settings(config);
  const body = {
    state: s,
    session: null,
    liveFrame: false,
    warmupLeft: 0,
    lastShot: null,
    shots: 0,
    live: { fetches: 0, inFlight: 0, maxInFlight: 0 },
    failures: new Map(),
    gates: new Map(),
    // The pictures the body sees; the guided-run tests put a scene model here.
    scene: {
      liveFrame: () => s.liveFrame,
      photo: () => s.photo,
    },
  };

  function status() {
    if (s.startError) return { connected: false, model: '', message: s.startError, supported: true };
    if (body.session) return { connected: true, model: s.model, message: '', supported: true };
    return { connected: false, model: '', message: '', supported: true };
  }

  function closeSession() {
    body.session = null;
    body.liveFrame = false;
  }

  // An unplugged body fails its next operation with a disconnect code, which
  // ends the session on the camera thread.
  function requireSession() {
    if (!body.session) throw NO_CAMERA;
    if (!s.attached) {
      closeSession();
      throw DISCONNECTED;
    }
    return body.session;
  }

  function options() {
    const e = s.exposure;
    const out = {};
    for (const key of ['iso', 'aperture', 'shutter', 'compensation']) {
      out[key] = e[key].choices.map((value) => ({ value, label: LABELS[key](value) }));
      out[`${key}Current`] = e[key].current;
    }
    out.isoCurrent = body.session?.savedIso ?? e.iso.current;
    out.shootingMode = aeModeName(e.aeMode);
    return out;
  }

  function raiseIso(session) {
    const iso = s.exposure.iso;
    if (session.savedIso !== null || iso.current === 0) return;
    const limit = Math.min(iso.current + BOOST_STOPS, BOOST_CEILING);
    const above = iso.choices.filter((v) => v > iso.current && v <= limit);
    if (above.length === 0) return;
    session.savedIso = iso.current;
    iso.current = Math.max(...above);
  }

  function restoreIso(session) {
    if (session.savedIso === null) return;
    if (s.isoRestore === 'refused') {
      throw `Could not put the ISO back to ${isoLabel(session.savedIso)} after live view, so no photo was taken. Check the camera's ISO before shooting.`;
    }
    if (s.isoRestore === 'ok') s.exposure.iso.current = session.savedIso;
    session.savedIso = null;
  }

  function stopLiveView(session) {
    restoreIso(session);
    session.liveView = false;
    body.liveFrame = false;
  }

  function wbState() {
    const { mode, kelvin, shiftAb, shiftGm } = s.wb;
    return {
      mode: wbModeName(mode),
      modeCode: mode,
      kelvin: mode === 9 ? kelvin : null,
      nominalKelvin: mode === 9 ? null : presetKelvin(mode),
      shiftGm,
      shiftAb,
    };
  }

  async function shoot(session, delayMs) {
    await wait(Math.max(0, delayMs - HANDOVER_MS));
    if (delayMs > 0 && session.liveView) stopLiveView(session);
    await wait(Math.min(delayMs, HANDOVER_MS));
    restoreIso(session);
    requireSession();
    body.shots += 1;
    const filename = `IMG_${String(body.shots).padStart(4, '0')}.JPG`;
    const recorded = {
      mode: s.wb.mode,
      kelvin: s.wb.kelvin,
      shiftAb: s.wb.shiftAb,
      shiftGm: s.wb.shiftGm,
      iso: isoSpeed(s.exposure.iso.current),
      ...s.records,
    };
    const bytes = await photoWithExif(body.scene.photo(s), recorded);
    await wait(s.transferMs);
    body.lastShot = bytes;
    return { path: `/home/operator/Documents/Kestrane/captures/1765000000-${filename}`, filename };
  }

  const commands = {
    camera_status() {
      if (body.session && !s.attached) closeSession();
      return status();
    },
    camera_connect() {
      if (s.startError) throw s.startError;
      if (!body.session) {
        if (!s.attached) throw NOT_FOUND;
        body.session = { savedIso: null, liveView: false };
      }
      return status();
    },
    camera_disconnect() {
      if (body.session) {
        try {
          restoreIso(body.session);
        } catch {
          // Closing a session drops a failed restore.
        }
      }
      closeSession();
      return null;
    },
    camera_exposure_options() {
      requireSession();
      return options();
    },
    camera_set_exposure(args) {
      const { setting, value } = readArgs('camera_set_exposure', args, { setting: 'string', value: 'u32' });
      const session = requireSession();
      if (!Object.hasOwn(LABELS, setting)) throw `Unknown exposure setting '${setting}'.`;
      const control = s.exposure[setting];
      if (setting === 'iso' && session.savedIso !== null) {
        if (!control.choices.includes(value)) throw NO_LONGER_OFFERS;
        session.savedIso = value;
        return options();
      }
      if (control.choices.length === 0) {
        throw `The camera is not accepting that setting in ${aeModeName(s.exposure.aeMode)} mode. Switch the mode dial to M or Av and try again.`;
      }
      if (!control.choices.includes(value)) throw NO_LONGER_OFFERS;
      control.current = value;
      return options();
    },
    camera_live_view(args) {
      const { enabled, brighten } = readArgs('camera_live_view', args, { enabled: 'bool', brighten: ['bool', false] });
      const session = requireSession();
      if (!enabled) {
        stopLiveView(session);
        return null;
      }
      if (session.liveView && !brighten) restoreIso(session);
      session.liveView = true;
      if (!body.liveFrame) body.warmupLeft = s.liveWarmup;
      if (brighten) raiseIso(session);
      return null;
    },
    camera_white_balance_state() {
      requireSession();
      return wbState();
    },
    camera_white_balance_mode() {
      requireSession();
      return wbModeName(s.wb.mode);
    },
    camera_set_wb_preset(args) {
      const { preset } = readArgs('camera_set_wb_preset', args, { preset: 'string' });
      requireSession();
      if (!Object.hasOwn(PRESET_CODES, preset)) throw `Unknown white balance preset '${preset}'.`;
      s.wb.mode = PRESET_CODES[preset];
      return wbModeName(s.wb.mode);
    },
    camera_apply_wb_shift(args) {
      const { shiftGm, shiftAb } = readArgs('camera_apply_wb_shift', args, { shiftGm: 'i32', shiftAb: 'i32' });
      requireSession();
      Object.assign(s.wb, { shiftGm, shiftAb });
      return null;
    },
    camera_apply_white_balance(args) {
      const spec = { kelvin: 'u32', shiftGm: 'i32', shiftAb: 'i32' };
      const { kelvin, shiftGm, shiftAb } = readArgs('camera_apply_white_balance', args, spec);
      requireSession();
      if (s.wbModes && !s.wbModes.some((m) => KELVIN_MODES.includes(m))) throw NO_KELVIN;
      Object.assign(s.wb, { mode: 9, kelvin, shiftGm, shiftAb });
      return null;
    },
    async camera_trigger(args) {
      const { delayMs } = readArgs('camera_trigger', args, { delayMs: 'u64' });
      return shoot(requireSession(), delayMs);
    },
  };

  async function gate(name) {
    while (body.gates.has(name)) await body.gates.get(name).promise;
  }

  function takeFailure(name) {
    const queued = body.failures.get(name);
    if (!queued?.length) return undefined;
    return queued.shift();
  }

  async function serveLive() {
    body.live.fetches += 1;
    body.live.inFlight += 1;
    body.live.maxInFlight = Math.max(body.live.maxInFlight, body.live.inFlight);
    try {
      await wait(s.liveFetchMs);
      if (body.session?.liveView && body.warmupLeft > 0) body.warmupLeft -= 1;
      else if (body.session?.liveView) body.liveFrame = true;
      if (!body.liveFrame) return { status: 404, body: 'no frame' };
      return { status: 200, body: await encodeJpeg(body.scene.liveFrame(s)) };
    } finally {
      body.live.inFlight -= 1;
    }
  }

  function serveShot() {
    const failure = takeFailure('ksshot');
    if (failure !== undefined) return { status: failure, body: 'failed' };
    return body.lastShot ? { status: 200, body: body.lastShot } : { status: 404, body: 'no capture' };
  }

  Object.assign(body, {
    handles: (name) => Object.hasOwn(commands, name),
    async invoke(name, args) {
      await gate(name);
      const failure = takeFailure(name);
      if (failure !== undefined) throw failure;
      return commands[name](args);
    },
    schemes: { kslive: serveLive, ksshot: serveShot },
    // The next `times` calls of a command (or fetches of 'ksshot', given a
    // status) fail with this.
    fail(name, failure, times = 1) {
      const queued = body.failures.get(name) ?? [];
      body.failures.set(name, queued.concat(new Array(times).fill(failure)));
    },
    // Calls of a command wait until it is released.
    hold(name) {
      let release;
      const promise = new Promise((resolve) => {
        release = resolve;
      });
      body.gates.set(name, { promise, release });
    },
    release(name) {
      const held = body.gates.get(name);
      body.gates.delete(name);
      held?.release();
    },
    unplug() {
      s.attached = false;
    },
    plug() {
      s.attached = true;
    },
  });
  return body;
}
