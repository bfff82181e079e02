'use strict';

// What the fake body photographs: a grey card under flash and ambient light,
// rendered by the same rules as the simulated body of the native build. The
// card's cast follows the mireds between the light and the white balance the
// body shoots with (times the scene's gain) and the G/M shift; its brightness
// follows the flash level, ISO, aperture and, for the ambient light, shutter.

const TO_XYZ = [
  [0.4124564, 0.3575761, 0.1804375],
  [0.2126729, 0.7151522, 0.072175],
  [0.0193339, 0.119192, 0.9503041],
];
const FROM_XYZ = [
  [3.2404542, -1.5371385, -0.4985314],
  [-0.969266, 1.8760108, 0.041556],
  [0.0556434, -0.2040259, 1.0572252],
];
const ISO_100 = 72;
const ISO_WHEN_AUTO = 88;
const APERTURE_F8 = 56;
const SHUTTER_125 = 0x70;
const WB_AUTO = 0;
const WB_CUSTOM = 6;
const WB_KELVIN = 9;
const PRESET_KELVIN = { 1: 5200, 2: 6000, 3: 3200, 4: 4000, 5: 6000, 8: 7000 };
const BACKDROP_REFLECTANCE = 0.02;

export const DEFAULT_SCENE = {
  card: { x: 0.5, y: 0.5, width: 0.2, reflectance: 0.18 },
  flash: { level: -2, kelvin: 5800, duv: -0.002, fires: true },
  ambient: { level: -6.8, kelvin: 3400, duv: 0 },
  kelvinGain: 1,
  duvPerShiftStep: 0.0018,
  customKelvin: 5200,
  // A body that shoots its Custom white balance whatever it reports.
  shootsCustom: false,
  // A body that takes every white-balance write and shoots as before.
  ignoresWhiteBalance: false,
  // Light that moves between shots: photo n (from 1) is lit this many mireds
  // away from the white balance it is shot on (+ = warmer). Empty: the flash's
  // own Kelvin.
  lightOffsets: [],
};

const mired = (kelvin) => 1e6 / kelvin;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function planckianUv(t) {
  const t2 = t * t;
  return {
    u: (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t2) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t2),
    v: (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t2) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t2),
  };
}

function xyToUv(x, y) {
  const d = -2 * x + 12 * y + 3;
  return { u: (4 * x) / d, v: (6 * y) / d };
}

const srgbDecode = (e) => (e <= 0.04045 ? e / 12.92 : ((e + 0.055) / 1.055) ** 2.4);
export function srgbEncode(linear) {
  const c = clamp(linear, 0, 1);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055;
}
const mccamy = (n) => 449 * n ** 3 + 3525 * n ** 2 + 6823.3 * n + 5520.33;

function signedDistance(at, locus) {
  const magnitude = Math.hypot(at.u - locus.u, at.v - locus.v);
  return at.v >= locus.v ? magnitude : -magnitude;
}

function bisect(lo, hi, below) {
  for (let i = 0; i < 80; i += 1) {
    const mid = (lo + hi) / 2;
    if (below(mid)) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}

// On McCamy's line of equal temperature for `kelvin`, at the distance from the
// locus the page reads as `duv`.
function cardChromaticity(kelvin, duv) {
  const n = bisect(-3, 3, (m) => mccamy(m) < kelvin);
  const onLine = (y) => ({ x: 0.332 + n * (0.1858 - y), y });
  const locus = planckianUv(kelvin);
  const y = bisect(0.1, 0.6, (m) => {
    const p = onLine(m);
    return signedDistance(xyToUv(p.x, p.y), locus) < duv;
  });
  return onLine(y);
}

function referenceWhite() {
  const grey = srgbDecode(128 / 255);
  const xyz = TO_XYZ.map((row) => grey * (row[0] + row[1] + row[2]));
  const sum = xyz[0] + xyz[1] + xyz[2];
  const x = xyz[0] / sum;
  const y = xyz[1] / sum;
  const kelvin = clamp(mccamy((x - 0.332) / (0.1858 - y)), 2000, 15000);
  return { kelvin, duv: signedDistance(xyToUv(x, y), planckianUv(kelvin)) };
}

const WHITE = referenceWhite();

function locusColour(kelvin, duv, luminance) {
  const p = cardChromaticity(kelvin, duv);
  const xyz = [(p.x * luminance) / p.y, luminance, ((1 - p.x - p.y) * luminance) / p.y];
  return FROM_XYZ.map((row) => row[0] * xyz[0] + row[1] * xyz[1] + row[2] * xyz[2]);
}

export function nominalStops(delta) {
  const a = Math.abs(delta);
  const rest = a % 8;
  const fraction = { 3: 1 / 3, 4: 0.5, 5: 2 / 3 }[rest] ?? rest / 8;
  const stops = Math.floor(a / 8) + fraction;
  return delta < 0 ? -stops : stops;
}

// The white balance the body renders with, in mireds.
function renderedMireds(scene, wb, lightMired) {
  const amber = 5 * wb.shiftAb;
  if (wb.mode === WB_AUTO) return lightMired;
  if (wb.mode === WB_CUSTOM || (wb.mode === WB_KELVIN && scene.shootsCustom)) return mired(scene.customKelvin) - amber;
  const kelvin = wb.mode === WB_KELVIN ? wb.kelvin : PRESET_KELVIN[wb.mode] ?? 5200;
  return mired(kelvin) - amber;
}

// The linear colour of a perfect white reflector in one exposure.
export function exposeWhite(scene, body, wb, photo) {
  const e = body.exposure;
  const iso = e.iso.current === 0 ? ISO_WHEN_AUTO : e.iso.current;
  const gainStops = nominalStops(iso - ISO_100) - nominalStops(e.aperture.current - APERTURE_F8);
  const shutterStops = -nominalStops(e.shutter.current - SHUTTER_125);
  const flash = photo && scene.flash.fires ? 2 ** scene.flash.level : 0;
  const ambient = 2 ** (scene.ambient.level + shutterStops);
  const light = flash + ambient;
  const lightMired = (flash * mired(scene.flash.kelvin) + ambient * mired(scene.ambient.kelvin)) / light;
  const lightDuv = (flash * scene.flash.duv + ambient * scene.ambient.duv) / light;
  const cast = scene.kelvinGain * (lightMired - renderedMireds(scene, wb, lightMired));
  const cardMired = clamp(mired(WHITE.kelvin) + cast, mired(15000), mired(1700));
  const duv = lightDuv + scene.duvPerShiftStep * wb.shiftGm + WHITE.duv;
  return locusColour(1e6 / cardMired, duv, light * 2 ** gainStops);
}

const toLevels = (white, reflectance) => white.map((c) => Math.round(srgbEncode(c * reflectance) * 255));

// `picture` keeps the body's photo size; the card is square.
export function renderScene(scene, body, wb, picture, photo) {
  const white = exposeWhite(scene, body, wb, photo);
  const { x, y, width, reflectance } = scene.card;
  const height = (width * picture.width) / picture.height;
  return {
    width: picture.width,
    height: picture.height,
    rgb: toLevels(white, BACKDROP_REFLECTANCE),
    card: { x: x - width / 2, y: y - height / 2, w: width, h: height, rgb: toLevels(white, reflectance) },
  };
}

// Installs the scene on a fake body. The white balance the body shoots with is
// what it was set to, unless the scene says it ignores writes.
export function installScene(body, config = {}) {
  const scene = {
    ...structuredClone(DEFAULT_SCENE),
    ...structuredClone(config),
    card: { ...DEFAULT_SCENE.card, ...config.card },
    flash: { ...DEFAULT_SCENE.flash, ...config.flash },
    ambient: { ...DEFAULT_SCENE.ambient, ...config.ambient },
  };
  const startWb = { ...body.state.wb };
  const shotWb = () => (scene.ignoresWhiteBalance ? startWb : body.state.wb);
  body.sceneModel = scene;
  let photos = 0;
  const movedLight = (wb) => {
    photos += 1;
    const offsets = scene.lightOffsets;
    if (!offsets.length) return scene;
    const offset = offsets[Math.min(photos, offsets.length) - 1];
    return { ...scene, flash: { ...scene.flash, kelvin: 1e6 / (renderedMireds(scene, wb, 0) + offset) } };
  };
  body.scene = {
    photo: (s) => renderScene(movedLight(shotWb()), s, shotWb(), s.photo, true),
    liveFrame: (s) => renderScene(scene, s, shotWb(), s.liveFrame, false),
  };
  return scene;
}
