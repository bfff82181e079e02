// Colour science for grey-card readings: conversions, white-balance and
// exposure analysis, calibration and area sampling. Pure: no page, storage or
// clock; every call takes plain numbers and records and returns new ones.
(function () {
  'use strict';

  const CLIP_LEVEL = 250;
  const CRUSH_LEVEL = 6;
  const TARGET_KELVIN = 5600;
  const DUV_PER_CANON_STEP = 0.0018;
  const MIDDLE_GREY_LINEAR = 0.18;
  const MIN_LOCUS_KELVIN = 2000;
  const MAX_LOCUS_KELVIN = 15000;
  const D65_WHITE = { x: 0.3127, y: 0.3290 };
  const CALIBRATION_NOISE_FLOOR = 0.0006;
  const CALIBRATION_PLAUSIBLE = { min: 0.0003, max: 0.0100 };
  const MAX_RECT_READS = 500000;

  function deepFreeze(value) {
    Object.values(value).forEach((member) => {
      if (typeof member === 'object' && member !== null) deepFreeze(member);
    });
    return Object.freeze(value);
  }

  const CAMERA_PROFILES = deepFreeze({
    canon: {
      label: 'Canon',
      shiftName: 'WB Shift',
      kelvin: { min: 2500, max: 10000, step: 100 },
      gm: { max: 9, increment: 1, duvPerUnit: DUV_PER_CANON_STEP, estimated: true },
      ab: { max: 9, increment: 1, miredPerUnit: 5 },
    },
    nikon: {
      label: 'Nikon',
      shiftName: 'WB fine-tuning',
      kelvin: { min: 2500, max: 10000, miredStep: 1 },
      gm: { max: 6, increment: 0.25, duvPerUnit: DUV_PER_CANON_STEP, estimated: true },
      ab: { max: 6, increment: 0.5, miredPerUnit: 5 },
    },
    sony: {
      label: 'Sony',
      shiftName: 'Colour Filter',
      kelvin: { min: 2500, max: 9900, step: 100 },
      gm: { max: 7, increment: 0.25, duvPerUnit: DUV_PER_CANON_STEP, estimated: true },
      ab: { max: 7, increment: 0.5, miredPerUnit: 5, assumed: true },
    },
  });

  const WB_TARGETS = deepFreeze({
    flash: { kelvin: 5600, label: 'Flash / strobe' },
    daylight: { kelvin: 5500, label: 'Daylight' },
    led: { kelvin: 5000, label: 'LED panel' },
    tungsten: { kelvin: 3200, label: 'Tungsten' },
  });

  const EXPOSURE_TARGETS = deepFreeze({
    grey18: { linear: 0.18, label: '18% grey card' },
    skin: { linear: 0.29, label: 'Skin tone' },
    white90: { linear: 0.9, label: '90% white card' },
    paper: { linear: 0.88, label: 'White printer paper' },
  });

  function clamp(v, lo, hi) {
    return Math.max(lo, Math.min(hi, v));
  }

  // Math.round already takes halves toward +∞; adding 0 turns its −0 into 0,
  // so a value that rounds to zero compares and serialises as plain 0.
  function roundHalfUp(v) {
    return Math.round(v) + 0;
  }

  function isPositiveNumber(v) {
    return typeof v === 'number' && v > 0;
  }

  function srgbToLinear(c) {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
  }

  function linearToSrgb255(L) {
    const c = L <= 0.0031308 ? 12.92 * L : 1.055 * Math.pow(L, 1 / 2.4) - 0.055;
    return roundHalfUp(255 * clamp(c, 0, 1));
  }

  function linearToXYZ(r, g, b) {
    return {
      X: 0.4124564 * r + 0.3575761 * g + 0.1804375 * b,
      Y: 0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
      Z: 0.0193339 * r + 0.1191920 * g + 0.9503041 * b,
    };
  }

  function rgbToXy(r, g, b) {
    const { X, Y, Z } = linearToXYZ(srgbToLinear(r), srgbToLinear(g), srgbToLinear(b));
    const sum = X + Y + Z;
    if (sum <= 0) return { x: D65_WHITE.x, y: D65_WHITE.y, X: 0, Y: 0, Z: 0 };
    return { x: X / sum, y: Y / sum, X, Y, Z };
  }

  function luminanceLinear(r, g, b) {
    return linearToXYZ(srgbToLinear(r), srgbToLinear(g), srgbToLinear(b)).Y;
  }

  // McCamy's cubic: accurate to a few Kelvin near the locus, which is all a
  // grey card needs.
  function cctFromXy(x, y) {
    const n = (x - 0.3320) / (0.1858 - y);
    return 449 * n ** 3 + 3525 * n ** 2 + 6823.3 * n + 5520.33;
  }

  function xyToUv(x, y) {
    const d = -2 * x + 12 * y + 3;
    return { u: (4 * x) / d, v: (6 * y) / d };
  }

  // Krystek's rational fit of the Planckian locus in CIE 1960 uv.
  function planckianUv(T) {
    const T2 = T * T;
    return {
      u: (0.860117757 + 1.54118254e-4 * T + 1.28641212e-7 * T2) /
        (1 + 8.42420235e-4 * T + 7.08145163e-7 * T2),
      v: (0.317398726 + 4.22806245e-5 * T + 4.20481691e-8 * T2) /
        (1 - 2.89741816e-5 * T + 1.61456053e-7 * T2),
    };
  }

  // Distance to the locus point at T rather than to the nearest locus point:
  // the callers pass the sample's own temperature, where the two agree.
  function duvFromXy(x, y, T) {
    const p = xyToUv(x, y);
    const q = planckianUv(T);
    const du = p.u - q.u;
    const dv = p.v - q.v;
    const magnitude = Math.sqrt(du * du + dv * dv);
    return dv >= 0 ? magnitude : -magnitude;
  }

  function locusKelvin(x, y) {
    return clamp(cctFromXy(x, y), MIN_LOCUS_KELVIN, MAX_LOCUS_KELVIN);
  }

  // sRGB's white point sits slightly above the locus; measuring tint against
  // it rather than against the locus makes an equal-channel grey read 0.
  const REF = rgbToXy(128, 128, 128);
  const REF_CCT = locusKelvin(REF.x, REF.y);
  const REF_DUV = duvFromXy(REF.x, REF.y, REF_CCT);

  function tintDuvOf(r, g, b) {
    const { x, y } = rgbToXy(r, g, b);
    return duvFromXy(x, y, locusKelvin(x, y)) - REF_DUV;
  }

  function snapKelvin(profile, k) {
    const { min, max, step, miredStep } = profile.kelvin;
    const v = clamp(k, min, max);
    if (miredStep) {
      const mired = roundHalfUp(1e6 / v / miredStep) * miredStep;
      return roundHalfUp(clamp(1e6 / mired, min, max));
    }
    return clamp(roundHalfUp(v / step) * step, min, max);
  }

  function labelDecimals(increment) {
    if (increment < 0.5) return 2;
    return increment < 1 ? 1 : 0;
  }

  // Fixed decimals first, so float noise such as 0.8999999 never leaks into
  // the text; then trailing zeros go, because bodies show 1.5, not 1.50.
  function gridLabel(value, increment) {
    const text = value.toFixed(labelDecimals(increment));
    return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
  }

  function snapUnits(value, increment, max) {
    const snapped = clamp(roundHalfUp(value / increment) * increment, 0, max);
    return { value: snapped, label: gridLabel(snapped, increment) };
  }

  function isProfile(candidate) {
    return typeof candidate === 'object' && candidate !== null &&
      typeof candidate.kelvin === 'object' && typeof candidate.gm === 'object';
  }

  function resolveProfile(profileOrKey) {
    if (isProfile(profileOrKey)) return profileOrKey;
    const known = Object.prototype.hasOwnProperty.call(CAMERA_PROFILES, profileOrKey);
    return known ? CAMERA_PROFILES[profileOrKey] : CAMERA_PROFILES.canon;
  }

  function resolveTargetKelvin(targetKelvin) {
    return isPositiveNumber(targetKelvin)
      ? clamp(targetKelvin, MIN_LOCUS_KELVIN, MAX_LOCUS_KELVIN)
      : TARGET_KELVIN;
  }

  // A very cool sample against a very high anchor wants a mired value of zero
  // or below, i.e. beyond any finite temperature; the strongest correction the
  // body has for a cool cast is the top of its dial, so ask for that.
  function recommendedKelvin(profile, cct, target) {
    const miredShift = 1e6 / target - 1e6 / REF_CCT;
    const wantedMired = 1e6 / cct + miredShift;
    return snapKelvin(profile, wantedMired > 0 ? 1e6 / wantedMired : Infinity);
  }

  function tintOf(tintDuv, profile) {
    const { duvPerUnit, increment, max, estimated } = profile.gm;
    const raw = Math.abs(tintDuv) / duvPerUnit;
    const snapped = snapUnits(raw, increment, max);
    const dir = tintDuv >= 0 ? 'M' : 'G';
    return {
      steps: snapped.value,
      dir,
      label: snapped.value === 0 ? '0' : dir + snapped.label,
      raw,
      saturated: raw > max + increment / 2,
      estimated: Boolean(estimated),
    };
  }

  function saturatedNoteFor(tint, profile) {
    if (!tint.saturated) return '';
    return `Tint correction exceeds this body's ${profile.shiftName} range (max ${profile.gm.max}). ` +
      'Re-shoot under more neutral light, or expect a residual cast.';
  }

  function analyzeWhiteBalance(r, g, b, targetKelvin, profileOrKey) {
    const target = resolveTargetKelvin(targetKelvin);
    const profile = resolveProfile(profileOrKey);
    const { x, y } = rgbToXy(r, g, b);
    const rawCct = cctFromXy(x, y);
    const cct = clamp(rawCct, MIN_LOCUS_KELVIN, MAX_LOCUS_KELVIN);
    const tintDuv = duvFromXy(x, y, cct) - REF_DUV;
    const kelvin = recommendedKelvin(profile, cct, target);
    const tint = tintOf(tintDuv, profile);
    return {
      x,
      y,
      cct: rawCct,
      duv: tintDuv,
      kelvin,
      targetKelvin: target,
      profile,
      tint,
      text: `Set Custom WB to: ${kelvin}K, Tint ${tint.label}`,
      shiftNote: `Set ${profile.shiftName} B/A to 0 — the Kelvin value already carries the amber/blue ` +
        'correction. Only the G/M axis should be dialled.',
      saturatedNote: saturatedNoteFor(tint, profile),
    };
  }

  function neutralityScore(r, g, b) {
    const mean = (r + g + b) / 3;
    const rel = mean === 0 ? 1 : (Math.max(r, g, b) - Math.min(r, g, b)) / mean;
    const duv = Math.abs(tintDuvOf(r, g, b));
    let score = 'Bad';
    if (rel < 0.06 && duv < 0.006) score = 'Good';
    else if (rel < 0.15 && duv < 0.02) score = 'OK';
    return { score, rel, duv };
  }

  function signalWarnings(maxC) {
    const warnings = [];
    if (maxC >= CLIP_LEVEL) warnings.push('Sample is clipped (too bright).');
    if (maxC <= CRUSH_LEVEL) warnings.push('Sample is crushed (too dark).');
    return warnings;
  }

  function verdict(warnings, advice) {
    return { ok: warnings.length === 0, message: warnings.length ? advice : '', warnings };
  }

  function sampleQuality(r, g, b) {
    const maxC = Math.max(r, g, b);
    const { score, rel } = neutralityScore(r, g, b);
    const warnings = signalWarnings(maxC);
    if (rel >= 0.15) warnings.push('Sample is too colourful.');
    else if (score === 'Bad' && maxC > CRUSH_LEVEL && maxC < CLIP_LEVEL) warnings.push('Sample is not neutral.');
    return verdict(warnings, 'Try sampling a more neutral area.');
  }

  // Signal only: a metering sample is often rightly coloured (skin, backdrop).
  function exposureQuality(r, g, b) {
    return verdict(signalWarnings(Math.max(r, g, b)), 'Re-shoot with the sample properly exposed.');
  }

  function failure(message) {
    return { ok: false, message };
  }

  function unusableFrameMessage(baseline, shifted) {
    const frames = [['first', baseline], ['second', shifted]];
    for (const [name, colour] of frames) {
      const check = exposureQuality(colour.r, colour.g, colour.b);
      if (!check.ok) {
        return `The ${name} sample is unusable — ${check.warnings.join(' ')} Both frames must be cleanly exposed.`;
      }
    }
    return '';
  }

  function brightnessDrift(baseline, shifted) {
    const before = luminanceLinear(baseline.r, baseline.g, baseline.b);
    const after = luminanceLinear(shifted.r, shifted.g, shifted.b);
    return Math.abs(Math.log2(after / before));
  }

  // Dialling toward G greens the image (Duv up); any other direction is M.
  function wrongDirectionMessage(delta, dir) {
    const expectedSign = dir === 'G' ? 1 : -1;
    if (Math.sign(delta) === expectedSign || Math.abs(delta) <= CALIBRATION_NOISE_FLOOR) return '';
    const moved = delta > 0 ? 'green' : 'magenta';
    return `The tint moved toward ${moved} but ${dir} was dialled in. ` +
      'Check which direction you shifted, and that the two frames are the right way round.';
  }

  function calibrateDuvPerUnit(baseline, shifted, units, dir) {
    if (!isPositiveNumber(units)) return failure('Enter how many units you dialled in.');
    const unusable = unusableFrameMessage(baseline, shifted);
    if (unusable) return failure(unusable);
    const evDrift = brightnessDrift(baseline, shifted);
    if (evDrift > 0.5) {
      return failure(`Brightness changed by ${evDrift.toFixed(1)} stops between the two frames. ` +
        'Keep the light, exposure and card position identical — only the WB shift may change.');
    }
    const delta = tintDuvOf(shifted.r, shifted.g, shifted.b) - tintDuvOf(baseline.r, baseline.g, baseline.b);
    const wrongWay = wrongDirectionMessage(delta, dir);
    if (wrongWay) return failure(wrongWay);
    if (Math.abs(delta) < CALIBRATION_NOISE_FLOOR) {
      return failure('The difference between the two frames is within the noise floor. ' +
        'Dial in a larger shift (use the maximum the body allows) and try again.');
    }
    const duvPerUnit = Math.abs(delta) / units;
    if (duvPerUnit < CALIBRATION_PLAUSIBLE.min || duvPerUnit > CALIBRATION_PLAUSIBLE.max) {
      return failure(`Result (${duvPerUnit.toFixed(5)} per unit) is outside the plausible range. ` +
        'Check the shift amount you entered and re-shoot.');
    }
    const ratio = duvPerUnit / DUV_PER_CANON_STEP;
    return {
      ok: true,
      message: `Measured ${duvPerUnit.toFixed(5)} Duv per unit (${ratio.toFixed(2)}× the default).`,
      duvPerUnit,
      delta,
      units,
      dir,
      evDrift,
    };
  }

  function targetFromReflectance(pct) {
    return clamp(pct, 1, 100) / 100;
  }

  // The number is always a magnitude: the verb carries the direction.
  function flashChange(stops) {
    const verb = stops > 0 ? 'Increase' : 'Decrease';
    return `${verb} flash by ${Math.abs(stops).toFixed(1)} stops`;
  }

  function exposureAdvice(stops, clipped) {
    const text = Math.abs(stops) < 0.1 ? 'Exposure is on target.' : flashChange(stops);
    return clipped && stops <= 0 ? text + ' — highlights are clipped.' : text;
  }

  function analyzeExposure(r, g, b, targetLinear) {
    const target = isPositiveNumber(targetLinear) ? targetLinear : MIDDLE_GREY_LINEAR;
    const Y = luminanceLinear(r, g, b);
    const maxC = Math.max(r, g, b);
    const clipped = maxC >= CLIP_LEVEL;
    const crushed = maxC <= CRUSH_LEVEL;
    const reading = { Y, target, luma255: linearToSrgb255(Y), clipped, crushed };
    if (Y <= 0 || crushed) {
      return { ...reading, stops: null, text: 'Sample too dark to measure. Add light and re-shoot.', unreliable: true };
    }
    // A pinned channel hides how far over the sample is: against grey that is
    // still plainly too bright, but against a white target any number is made up.
    if (clipped && target > 0.5) {
      return {
        ...reading, stops: null, text: 'Sample is clipped — reading unusable. Reduce flash and re-shoot.', unreliable: true,
      };
    }
    const rawStops = Math.log2(target / Y);
    const stops = roundHalfUp(rawStops * 10) / 10;
    return { ...reading, stops, rawStops, text: exposureAdvice(stops, clipped), unreliable: false };
  }

  // Hot path on every click and drag over large photos: plain indexed reads,
  // local accumulators, one branch per pixel that is almost never taken.
  function addPixels(data, byteStep, sums) {
    let r = 0;
    let g = 0;
    let b = 0;
    let count = 0;
    let clipped = false;
    for (let i = 0; i < data.length; i += byteStep) {
      const pr = data[i];
      const pg = data[i + 1];
      const pb = data[i + 2];
      r += pr;
      g += pg;
      b += pb;
      count++;
      if (pr >= CLIP_LEVEL || pg >= CLIP_LEVEL || pb >= CLIP_LEVEL) clipped = true;
    }
    sums.r += r;
    sums.g += g;
    sums.b += b;
    sums.count += count;
    sums.clipped = sums.clipped || clipped;
  }

  function emptySums() {
    return { r: 0, g: 0, b: 0, count: 0, clipped: false };
  }

  function meanOf(sums) {
    return { r: sums.r / sums.count, g: sums.g / sums.count, b: sums.b / sums.count, clipped: sums.clipped };
  }

  function sampleArea(ctx, cx, cy, size, w, h) {
    const half = Math.floor(size / 2);
    const sx = clamp(cx - half, 0, w - 1);
    const sy = clamp(cy - half, 0, h - 1);
    const width = clamp(size, 1, w - sx);
    const height = clamp(size, 1, h - sy);
    const sums = emptySums();
    addPixels(ctx.getImageData(sx, sy, width, height).data, 4, sums);
    return meanOf(sums);
  }

  // Strided reads fetch one row at a time, so a whole-photo marquee never
  // copies the full bitmap just to look at a fraction of it.
  function readRect(ctx, sx, sy, width, height, stride) {
    const sums = emptySums();
    if (stride === 1) {
      addPixels(ctx.getImageData(sx, sy, width, height).data, 4, sums);
      return sums;
    }
    for (let y = sy; y < sy + height; y += stride) {
      addPixels(ctx.getImageData(sx, y, width, 1).data, 4 * stride, sums);
    }
    return sums;
  }

  function sampleRect(ctx, x0, y0, x1, y1, w, h) {
    const sx = clamp(Math.min(x0, x1), 0, w - 1);
    const ex = clamp(Math.max(x0, x1), 0, w - 1);
    const sy = clamp(Math.min(y0, y1), 0, h - 1);
    const ey = clamp(Math.max(y0, y1), 0, h - 1);
    const width = ex - sx + 1;
    const height = ey - sy + 1;
    const area = width * height;
    const stride = area > MAX_RECT_READS ? Math.ceil(Math.sqrt(area / MAX_RECT_READS)) : 1;
    return { ...meanOf(readRect(ctx, sx, sy, width, height, stride)), area };
  }

  const KS = Object.freeze({
    srgbToLinear,
    linearToXYZ,
    rgbToXy,
    cctFromXy,
    duvFromXy,
    analyzeWhiteBalance,
    neutralityScore,
    sampleQuality,
    luminanceLinear,
    analyzeExposure,
    sampleArea,
    sampleRect,
    targetFromReflectance,
    exposureQuality,
    linearToSrgb255,
    snapKelvin,
    snapUnits,
    calibrateDuvPerUnit,
    MIDDLE_GREY_LINEAR,
    EXPOSURE_TARGETS,
    DUV_PER_CANON_STEP,
    TARGET_KELVIN,
    WB_TARGETS,
    CLIP_LEVEL,
    CRUSH_LEVEL,
    CAMERA_PROFILES,
  });

  if (typeof module !== 'undefined' && module.exports) module.exports = KS;
  if (typeof window !== 'undefined') window.KS = KS;
})();
