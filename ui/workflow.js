// Decisions of the measurement loops, kept pure: plain values in, plain values
// out, no page element, camera, clock or storage. Colour maths comes in as the
// last argument `KS`, never from the page global, so load order does not matter.
(function (root) {
  'use strict';

  const MIRED_TOLERANCE = 5;
  const MIRED_NOISE_FLOOR = 1.5;
  const GAIN_MIN = 0.5;
  const GAIN_MAX = 3;
  const WB_KEEP_BEST_MARGIN = 0.002;
  const SHIFT_ANCHOR_MIRED = 200;
  const EV_TOLERANCE = 1 / 6;
  const MAX_EXPOSURE_STEP = 3;
  const MAX_NOTCH = 1.15;
  const FLASH_STEPS = new Map([
    ['tenth', 0.1],
    ['third', 1 / 3],
    ['half', 0.5],
    ['whole', 1],
  ]);

  const mired = (kelvin) => 1e6 / kelvin;
  const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
  const isNumber = (v) => typeof v === 'number' && !Number.isNaN(v);
  // Snapping a small negative amount to nothing gives -0, which a record
  // comparison or a formatter can tell from 0; callers get a plain zero.
  const plainZero = (v) => v + 0;

  function signedGm(tint) {
    if (!tint || !tint.steps) return 0;
    return tint.dir === 'G' ? tint.steps : -tint.steps;
  }

  function axisLabel(value, positive, negative) {
    if (!value) return '0';
    return (value > 0 ? positive : negative) + String(Math.abs(value));
  }

  const gmLabel = (gm) => axisLabel(gm, 'G', 'M');
  const abLabel = (ab) => axisLabel(ab, 'A', 'B');

  // A response outside the believable range is noise or changed light; scaling
  // a correction by it does more harm than assuming the textbook 1.
  function usableGain(gain) {
    return isNumber(gain) && gain >= GAIN_MIN && gain <= GAIN_MAX ? gain : 1;
  }

  function observedKelvinGain(previous, latest) {
    if (!previous || !latest) return null;
    const moved = mired(latest.kelvin) - mired(previous.kelvin);
    if (Math.abs(moved) < MIRED_TOLERANCE) return null;
    const gain = (previous.residualMired - latest.residualMired) / moved;
    return gain >= GAIN_MIN && gain <= GAIN_MAX ? gain : null;
  }

  function miredStep(profile, kelvin, KS) {
    if (isNumber(profile.kelvin.miredStep)) return profile.kelvin.miredStep;
    const step = profile.kelvin.step || 100;
    const up = KS.snapKelvin(profile, kelvin + step);
    const distance = Math.abs(mired(up) - mired(kelvin));
    // At the top of the dial there is no step above to measure.
    return distance > 0 ? distance : MIRED_TOLERANCE;
  }

  function wbMiredTolerance(profile, kelvin, KS) {
    return Math.max(0.6 * miredStep(profile, kelvin, KS), MIRED_NOISE_FLOOR);
  }

  function wbTintTolerance(profile) {
    const increment = profile && profile.gm && profile.gm.increment;
    return 0.6 * (increment || 1);
  }

  // A wanted mired value at or below zero lies beyond the top of the dial;
  // taken as a temperature it would turn negative and snap to the bottom.
  function snapMired(profile, wantMired, KS) {
    return KS.snapKelvin(profile, wantMired > 0 ? mired(wantMired) : profile.kelvin.max);
  }

  function snapSignedGm(value, profile, KS) {
    const sign = value >= 0 ? 1 : -1;
    const snapped = KS.snapUnits(Math.abs(value), profile.gm.increment, profile.gm.max);
    return plainZero(sign * snapped.value);
  }

  function absoluteRecommendation(wb) {
    return {
      kelvin: wb.kelvin,
      gm: signedGm(wb.tint),
      label: wb.tint.label,
      saturated: wb.tint.saturated,
      composed: false,
    };
  }

  function kelvinBeyondDial(wantMired, kelvin, profile, KS) {
    const halfStep = miredStep(profile, kelvin, KS) / 2;
    return (
      wantMired > mired(profile.kelvin.min) + halfStep ||
      wantMired < mired(profile.kelvin.max) - halfStep
    );
  }

  function composeOntoBase(wb, base, profile, KS) {
    if (!base) return absoluteRecommendation(wb);
    const residualMired = mired(wb.kelvin) - mired(wb.targetKelvin);
    const wantMired = mired(base.kelvin) + residualMired / usableGain(profile.kelvinGain);
    const kelvin = snapMired(profile, wantMired, KS);
    const rawGm = base.gm + signedGm(wb.tint);
    const gm = snapSignedGm(rawGm, profile, KS);
    return {
      kelvin,
      gm,
      label: gmLabel(gm),
      saturated: Math.abs(rawGm) > profile.gm.max + profile.gm.increment / 2,
      kelvinSaturated: kelvinBeyondDial(wantMired, kelvin, profile, KS),
      composed: true,
    };
  }

  function isSettled(rec, base, tol, gmStep) {
    if (!rec || !base) return false;
    const miredTol = isNumber(tol) ? tol : MIRED_TOLERANCE;
    const tintTol = isNumber(gmStep) ? gmStep : 1;
    return (
      Math.abs(rec.gm - base.gm) <= tintTol + 1e-9 &&
      Math.abs(mired(rec.kelvin) - mired(base.kelvin)) < miredTol
    );
  }

  // Between two bracketing readings with no dial step left between them, the
  // one that read nearer neutral wins; a tie keeps the latest.
  function nearerOfTwo(r1, r2, first, second) {
    return Math.abs(r1) < Math.abs(r2) ? first : second;
  }

  function kelvinBracketStep(previous, latest, profile, KS) {
    const r1 = previous.residualMired;
    const r2 = latest.residualMired;
    const m1 = mired(previous.kelvin);
    const m2 = mired(latest.kelvin);
    const kelvin = snapMired(profile, m1 + ((m2 - m1) * r1) / (r1 - r2), KS);
    if (kelvin !== previous.kelvin && kelvin !== latest.kelvin) {
      return { kelvin, bracketed: true, settled: false };
    }
    return { kelvin: nearerOfTwo(r1, r2, previous.kelvin, latest.kelvin), bracketed: true, settled: true };
  }

  // Only an under-responding body is helped here: plain composition would
  // creep up on the answer one short step at a time.
  function kelvinSameSideStep(previous, latest, profile, KS) {
    const m1 = mired(previous.kelvin);
    const m2 = mired(latest.kelvin);
    if (Math.abs(m2 - m1) < MIRED_TOLERANCE) return null;
    const gain = (previous.residualMired - latest.residualMired) / (m2 - m1);
    if (!(gain > 0 && gain < 0.9)) return null;
    const kelvin = snapMired(profile, m2 + latest.residualMired / Math.max(gain, 0.5), KS);
    return { kelvin, bracketed: false, settled: false };
  }

  function wbSecant(previous, latest, profile, KS) {
    if (!previous || !latest || previous.kelvin === latest.kelvin) return null;
    return previous.residualMired * latest.residualMired < 0
      ? kelvinBracketStep(previous, latest, profile, KS)
      : kelvinSameSideStep(previous, latest, profile, KS);
  }

  function tintBracketStep(previous, latest, profile, KS) {
    const r1 = previous.residualGm;
    const r2 = latest.residualGm;
    const g1 = previous.gm;
    const g2 = latest.gm;
    const gm = snapSignedGm(g1 + ((g2 - g1) * r1) / (r1 - r2), profile, KS);
    if (gm !== g1 && gm !== g2) return { gm, bracketed: true, settled: false };
    return { gm: nearerOfTwo(r1, r2, g1, g2), bracketed: true, settled: true };
  }

  function tintSameSideStep(previous, latest, profile, KS) {
    const r2 = latest.residualGm;
    if (r2 === 0) return null;
    const gain = (previous.residualGm - r2) / (latest.gm - previous.gm);
    if (!(gain > 0)) return null;
    const gm = snapSignedGm(latest.gm + r2 / clamp(gain, GAIN_MIN, GAIN_MAX), profile, KS);
    return { gm, bracketed: false, settled: false };
  }

  function wbTintSecant(previous, latest, profile, KS) {
    if (!previous || !latest || previous.gm === latest.gm) return null;
    return previous.residualGm * latest.residualGm < 0
      ? tintBracketStep(previous, latest, profile, KS)
      : tintSameSideStep(previous, latest, profile, KS);
  }

  // Both margins must be exceeded so that noise near neutral is not taken for
  // a growing cast.
  function castGrew(rel, prevRel) {
    return isNumber(prevRel) && rel > prevRel * 1.25 && rel - prevRel > 0.01;
  }

  function wbNextAction(input) {
    if (!input.usable) return 'cannot-judge';
    if (isSettled(input.rec, input.base, input.miredTol, input.gmStep)) return 'converged';
    const crossed = Boolean(input.bracketed || input.tintBracketed);
    if (!crossed && castGrew(input.rel, input.prevRel)) return 'diverging';
    // A bracket earns one more retest: the answer lies between two settings
    // already tried.
    const allowed = input.maxRetests + (crossed ? 1 : 0);
    return input.retestsDone >= allowed ? 'give-up' : 'apply';
  }

  function sameSetting(a, b) {
    return a.kelvin === b.kelvin && Math.round(a.gm) === Math.round(b.gm);
  }

  function wbShouldRevert(best, final, margin) {
    const keepMargin = isNumber(margin) ? margin : WB_KEEP_BEST_MARGIN;
    if (!best || !final || !(final.rel - best.rel > keepMargin)) return false;
    return !sameSetting(best, final);
  }

  // A photo that stays put across a dial move of twice the tolerance means the
  // body ignores what it is told, whatever its read-back claims.
  function wbNotResponding(previous, latest) {
    if (!previous || !latest) return false;
    const moved = mired(latest.kelvin) - mired(previous.kelvin);
    if (Math.abs(moved) < 2 * MIRED_TOLERANCE) return false;
    const gain = (previous.residualMired - latest.residualMired) / moved;
    return Math.abs(gain) < 0.2;
  }

  function shiftAxisProfile(profile) {
    const reach = profile.ab.max * profile.ab.miredPerUnit;
    const copy = {
      ...profile,
      shiftAxis: true,
      kelvin: {
        min: Math.round(mired(SHIFT_ANCHOR_MIRED + reach)),
        max: Math.round(mired(SHIFT_ANCHOR_MIRED - reach)),
        miredStep: profile.ab.miredPerUnit * profile.ab.increment,
      },
    };
    delete copy.kelvinGain;
    return copy;
  }

  function axisKelvinFromAb(ab, profile) {
    return Math.round(mired(SHIFT_ANCHOR_MIRED - profile.ab.miredPerUnit * ab));
  }

  function abFromAxisKelvin(kelvin, profile) {
    const { miredPerUnit, increment, max } = profile.ab;
    const raw = (SHIFT_ANCHOR_MIRED - mired(kelvin)) / miredPerUnit;
    return plainZero(clamp(Math.round(raw / increment) * increment, -max, max));
  }

  function sameOn(entry, on) {
    return Boolean(entry && entry.on) && entry.on.kelvin === on.kelvin && entry.on.gm === on.gm;
  }

  function repeatCount(trail, on) {
    let count = 0;
    while (count < trail.length && sameOn(trail[trail.length - 1 - count], on)) count += 1;
    return count;
  }

  function defaultSettingText(on) {
    return on.gm !== 0 ? `${on.kelvin}K ${gmLabel(on.gm)}` : `${on.kelvin}K`;
  }

  function wbSameSettingNote(trail, label) {
    const entries = Array.isArray(trail) ? trail : [];
    const lastEntry = entries[entries.length - 1];
    const last = lastEntry && lastEntry.on;
    if (!last) return '';
    const count = repeatCount(entries, last);
    if (count < 2) return '';
    const setting = typeof label === 'function' ? label(last) : defaultSettingText(last);
    return count === entries.length ? `${count} readings on ${setting}` : `last ${count} on ${setting}`;
  }

  const IDENTITY_CURVE = Object.freeze({ lo: 0, hi: 255, gamma: 1 });
  const TONE_EASE = 0.35;

  function frameToneCurve(lumas) {
    const n = lumas ? lumas.length : 0;
    if (n === 0) return IDENTITY_CURVE;
    const sorted = Array.from(lumas).sort((a, b) => a - b);
    const at = (p) => sorted[clamp(Math.round(p * (n - 1)), 0, n - 1)];
    const lo = at(0.01);
    // At least 12 levels of range, or a flat frame is stretched into noise.
    const hi = Math.max(at(0.995), lo + 12);
    const mid = clamp((at(0.5) - lo) / (hi - lo), 0.01, 0.95);
    const gamma = clamp(Math.log(0.45) / Math.log(mid), 0.25, 1);
    return { lo, hi, gamma };
  }

  // Easing toward the new frame keeps the picture from pumping as someone
  // walks through it.
  function liveToneCurve(lumas, previous) {
    const next = frameToneCurve(lumas);
    if (!previous) return { lo: next.lo, hi: next.hi, gamma: next.gamma };
    const ease = (key) => previous[key] + TONE_EASE * (next[key] - previous[key]);
    return { lo: ease('lo'), hi: ease('hi'), gamma: ease('gamma') };
  }

  function liveToneTable(curve, size) {
    const span = Math.max(1, curve.hi - curve.lo);
    return Array.from({ length: size }, (_, i) => {
      const t = clamp(((i / (size - 1)) * 255 - curve.lo) / span, 0, 1);
      return Math.pow(t, curve.gamma);
    });
  }

  function liveToneIsIdentity(curve) {
    return curve.lo < 4 && curve.hi > 248 && curve.gamma > 0.95;
  }

  function exposureVerdict(exp) {
    if (!exp || !isNumber(exp.stops)) return 'unreliable';
    return Math.abs(exp.stops) < EV_TOLERANCE ? 'ok' : 'adjust';
  }

  // Canon's eighth-stop codes put the third-stop marks at +3 and +5 and the
  // half at +4, so plain division would call a third of a stop 0.375.
  const CODE_FRACTIONS = new Map([
    [0, 0],
    [3, 1 / 3],
    [4, 1 / 2],
    [5, 2 / 3],
  ]);

  function nominalStops(codeDelta) {
    const a = Math.abs(codeDelta);
    const whole = Math.floor(a / 8);
    const rest = a % 8;
    const fraction = CODE_FRACTIONS.has(rest) ? CODE_FRACTIONS.get(rest) : rest / 8;
    const stops = whole + fraction;
    return codeDelta < 0 ? -stops : stops;
  }

  const STOP_FRACTIONS = [
    [1 / 3, '⅓'],
    [1 / 2, '½'],
    [2 / 3, '⅔'],
  ];

  function fractionText(rest) {
    const named = STOP_FRACTIONS.find(([value]) => Math.abs(rest - value) < 0.05);
    if (named) return named[1];
    if (rest < 0.05) return '';
    return rest.toFixed(1).replace(/^0/, '');
  }

  function stopsNumberText(a) {
    let whole = Math.floor(a + 1e-9);
    let fraction = fractionText(a - whole);
    // A remainder that rounds up to a whole tenth belongs to the next stop.
    if (fraction === '1.0') {
      whole += 1;
      fraction = '';
    }
    if (whole !== 0) return `${whole}${fraction}`;
    return fraction || '0';
  }

  function formatStops(s) {
    const a = Math.abs(s);
    const sign = s < 0 ? '−' : '+';
    return `${sign}${stopsNumberText(a)} stop${a > 1.05 ? 's' : ''}`;
  }

  function notchAdvice(head, verb, stops, step) {
    const notches = Math.max(1, Math.round(Math.abs(stops) / step));
    const unit = notches === 1 ? 'notch' : 'notches';
    const by = formatStops(notches * step).slice(1);
    const text = `${verb} flash by ${notches} ${unit} (${by})`;
    return { ...head, amount: String(notches), unit, notches, text, estimated: false };
  }

  function tenthsAdvice(head, verb, stops, estimated) {
    // Rounded before the sign is dropped, exactly as the Exposure tab does.
    const amount = Math.abs(Math.round(stops * 10) / 10).toFixed(1);
    const text = estimated
      ? `${verb} flash a lot (about ${amount} stops)`
      : `${verb} flash by ${amount} stops`;
    return { ...head, amount, unit: 'stops', text, estimated };
  }

  // The notch form never advises a fraction the flash cannot be set to.
  function flashAdvice(stops, estimated, step) {
    const up = stops > 0;
    const head = { up, arrow: up ? '▲' : '▼' };
    const verb = up ? 'Increase' : 'Decrease';
    return isNumber(step) && step > 0.15 && !estimated
      ? notchAdvice(head, verb, stops, step)
      : tenthsAdvice(head, verb, stops, Boolean(estimated));
  }

  function flashStepStops(setting) {
    return FLASH_STEPS.has(setting) ? FLASH_STEPS.get(setting) : null;
  }

  // Half a notch plus a little for a strobe's shot-to-shot spread.
  function flashReach(step) {
    return isNumber(step) ? Math.max(EV_TOLERANCE, step / 2 + 0.05) : EV_TOLERANCE;
  }

  function notchBounce(previous, latest) {
    if (!previous || !latest || previous * latest > 0) return null;
    const step = Math.abs(previous - latest);
    if (step > MAX_NOTCH) return null;
    return { step, best: Math.abs(previous) < Math.abs(latest) ? 'previous' : 'latest' };
  }

  // A flash that steps in tenths can land anywhere, so crossing the target
  // there is an overshoot rather than a bounce between notches.
  function flashPlan(stops, previous, step) {
    if (Math.abs(stops) < EV_TOLERANCE) return { kind: 'done' };
    if (isNumber(step) && Math.abs(stops) <= flashReach(step)) return { kind: 'fine-tune' };
    const bounce = step === FLASH_STEPS.get('tenth') ? null : notchBounce(previous, stops);
    if (bounce && bounce.best === 'latest') return { kind: 'fine-tune', learned: bounce.step };
    if (bounce) return { kind: 'go-back', learned: bounce.step, to: previous };
    return { kind: 'adjust', advice: flashAdvice(stops, false, step) };
  }

  const LEVERS = {
    iso: { list: 'iso', current: 'isoCurrent', dir: 1 },
    aperture: { list: 'aperture', current: 'apertureCurrent', dir: -1 },
  };

  function labelOf(list, code) {
    const entry = list.find((choice) => choice.value === code);
    return entry && entry.label ? entry.label : String(code);
  }

  function nearestCode(candidates, current, ideal) {
    return candidates.reduce(
      (best, code) => (Math.abs(code - ideal) < Math.abs(best - ideal) ? code : best),
      current,
    );
  }

  function leverChange(name, stops, opts) {
    const lever = LEVERS[name];
    const list = opts[lever.list] || [];
    const current = opts[lever.current];
    // Auto is neither a target nor a value to step from.
    const candidates = list.map((choice) => choice.value).filter((code) => name !== 'iso' || code !== 0);
    if (candidates.length === 0 || !candidates.includes(current)) return null;
    const best = nearestCode(candidates, current, current + lever.dir * 8 * stops);
    if (best === current) return null;
    return {
      setting: name,
      from: current,
      to: best,
      fromLabel: labelOf(list, current),
      toLabel: labelOf(list, best),
      stops: nominalStops(lever.dir * (best - current)),
    };
  }

  // When the preferred dial is at its limit the other one is tried, so one
  // dial's end does not stall the loop.
  function exposureStep(stops, lever, opts) {
    if (!opts) return null;
    const wanted = clamp(stops, -MAX_EXPOSURE_STEP, MAX_EXPOSURE_STEP);
    const order = lever === 'aperture' ? ['aperture', 'iso'] : ['iso', 'aperture'];
    for (const name of order) {
      const change = leverChange(name, wanted, opts);
      if (change) return change;
    }
    return null;
  }

  function clickPatchSize(sampleSize, width, height) {
    return Math.max(sampleSize || 1, Math.round(Math.min(width, height) * 0.01), 1);
  }

  function sumPatch(data, n, clip) {
    const sums = { r: 0, g: 0, b: 0, y: 0, y2: 0, clipped: false };
    for (let i = 0; i < n * 4; i += 4) {
      const r = data[i];
      const g = data[i + 1];
      const b = data[i + 2];
      const y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      sums.r += r;
      sums.g += g;
      sums.b += b;
      sums.y += y;
      sums.y2 += y * y;
      if (r >= clip || g >= clip || b >= clip) sums.clipped = true;
    }
    return sums;
  }

  // Means stay unrounded: at a card reading about 116 one level is almost a
  // percent of cast, coarser than the settings being told apart.
  function patchStats(data, clipLevel) {
    const n = data ? Math.floor(data.length / 4) : 0;
    if (n === 0) return null;
    const sums = sumPatch(data, n, clipLevel || 250);
    const mean = sums.y / n;
    const sd = Math.sqrt(Math.max(0, sums.y2 / n - mean * mean));
    return {
      r: sums.r / n,
      g: sums.g / n,
      b: sums.b / n,
      clipped: sums.clipped,
      area: n,
      luma: mean,
      relStd: mean === 0 ? 1 : sd / mean,
    };
  }

  function lockReference(stats, KS) {
    return {
      linear: KS.luminanceLinear(stats.r, stats.g, stats.b),
      luma: stats.luma,
      relStd: stats.relStd,
      stopsSinceLock: 0,
    };
  }

  // Texture is judged against the flattest the card has looked, so a noisy
  // dark first frame cannot loosen the test for every later one.
  function refreshReference(ref, stats, KS) {
    return { ...lockReference(stats, KS), relStd: Math.min(ref.relStd, stats.relStd) };
  }

  const inToneMiddle = (luma) => luma >= 40 && luma <= 215;

  // In the toe or shoulder of the tone curve a stop does not double the
  // reading, so a prediction across an exposure change is only trusted in the
  // middle.
  function brightnessPredictable(ref, stats) {
    const stops = ref.stopsSinceLock;
    if (stops === 0) return true;
    return isNumber(stops) && Math.abs(stops) <= 1.5 && inToneMiddle(ref.luma) && inToneMiddle(stats.luma);
  }

  function cardStillThere(ref, stats, KS) {
    const y = KS.luminanceLinear(stats.r, stats.g, stats.b);
    if (!(y > 0)) return { ok: false, why: 'the area is black' };
    if (brightnessPredictable(ref, stats)) {
      const off = Math.abs(Math.log2(y / (ref.linear * Math.pow(2, ref.stopsSinceLock))));
      if (off > 0.75) {
        return { ok: false, why: `it is ${off.toFixed(1)} stops away from where the card should be` };
      }
    }
    // The floor keeps a perfectly flat lock from failing on JPEG noise.
    if (stats.relStd > Math.max(3 * ref.relStd, 0.05)) {
      return { ok: false, why: 'it is no longer an even patch' };
    }
    return { ok: true };
  }

  // A photo of another shape than live view is a centred crop of it.
  function mapRegionToLive(region, photoAspect, liveAspect) {
    const sx = photoAspect < liveAspect ? photoAspect / liveAspect : 1;
    const sy = photoAspect > liveAspect ? liveAspect / photoAspect : 1;
    const ox = (1 - sx) / 2;
    const oy = (1 - sy) / 2;
    return {
      fx0: ox + region.fx0 * sx,
      fy0: oy + region.fy0 * sy,
      fx1: ox + region.fx1 * sx,
      fy1: oy + region.fy1 * sy,
    };
  }

  // A status with a message is a camera thread too busy to answer, not a lost
  // camera; dropping the connection on it would abort a healthy long operation.
  function cameraGone(status) {
    return Boolean(status) && status.supported !== false && status.connected === false && !status.message;
  }

  function cameraChecksAllowed(guidePhase) {
    return guidePhase !== 'running';
  }

  // Thrown by the bounded reader only, and caught only by parseCanonShotWb:
  // any read past the end makes the whole file unreadable.
  const OUT_OF_BOUNDS = Symbol('out of bounds');

  const TAG_EXIF_IFD = 0x8769;
  const TAG_ISO = 0x8827;
  const TAG_MAKER_NOTE = 0x927c;
  const TAG_SHOT_INFO = 0x0004;
  const TAG_PROCESSING_INFO = 0x00a0;
  const TYPE_SHORT = 3;
  const MARKER_SOS = 0xda;
  const MARKER_APP1 = 0xe1;
  const EXIF_SIGNATURE = [0x45, 0x78, 0x69, 0x66, 0x00, 0x00];

  function asBytes(bytes) {
    if (bytes instanceof Uint8Array) return bytes;
    if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
    return null;
  }

  function hasExifSignature(bytes, at) {
    return EXIF_SIGNATURE.every((byte, i) => at + i < bytes.length && bytes[at + i] === byte);
  }

  // Walks segment headers only; the scan data after the start of scan is
  // never touched, so a large photo costs no more than a small one.
  function findTiffStart(bytes) {
    let pos = 2;
    while (pos + 4 <= bytes.length && bytes[pos] === 0xff) {
      const code = bytes[pos + 1];
      const length = (bytes[pos + 2] << 8) | bytes[pos + 3];
      if (code === MARKER_SOS || length < 2) return null;
      if (code === MARKER_APP1 && hasExifSignature(bytes, pos + 4)) return pos + 10;
      pos += 2 + length;
    }
    return null;
  }

  function tiffReader(bytes, tiffStart, littleEndian) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const at = (offset, width) => {
      const position = tiffStart + offset;
      if (position + width > bytes.byteLength) throw OUT_OF_BOUNDS;
      return position;
    };
    return {
      littleEndian,
      u16: (offset) => view.getUint16(at(offset, 2), littleEndian),
      s16: (offset) => view.getInt16(at(offset, 2), littleEndian),
      u32: (offset) => view.getUint32(at(offset, 4), littleEndian),
    };
  }

  function readIfd(reader, offset) {
    const entries = new Map();
    const count = reader.u16(offset);
    for (let i = 0; i < count; i += 1) {
      const entry = offset + 2 + 12 * i;
      entries.set(reader.u16(entry), {
        type: reader.u16(entry + 2),
        count: reader.u32(entry + 4),
        value: reader.u32(entry + 8),
      });
    }
    return entries;
  }

  // The first SHORT sits in the value field itself: the low half of the
  // 4-byte number when little-endian, the high half when big-endian.
  function isoOf(exifIfd, littleEndian) {
    const entry = exifIfd.get(TAG_ISO);
    if (!entry || entry.type !== TYPE_SHORT || entry.count < 1) return null;
    return littleEndian ? entry.value & 0xffff : entry.value >>> 16;
  }

  function processingOf(reader, makerNote) {
    const entry = makerNote.get(TAG_PROCESSING_INFO);
    if (!entry || entry.count <= 13) return { kelvin: null, shiftAb: null, shiftGm: null };
    return {
      kelvin: reader.s16(entry.value + 18),
      shiftAb: reader.s16(entry.value + 24),
      shiftGm: reader.s16(entry.value + 26),
    };
  }

  function byteOrderAt(bytes, tiffStart) {
    if (tiffStart + 2 > bytes.length) return null;
    const first = bytes[tiffStart];
    if (first !== bytes[tiffStart + 1]) return null;
    if (first === 0x49) return 'II';
    if (first === 0x4d) return 'MM';
    return null;
  }

  function readShotWb(bytes, tiffStart, order) {
    const reader = tiffReader(bytes, tiffStart, order === 'II');
    const ifd0 = readIfd(reader, reader.u32(4));
    const exifPointer = ifd0.get(TAG_EXIF_IFD);
    if (!exifPointer) return null;
    const exifIfd = readIfd(reader, exifPointer.value);
    const iso = isoOf(exifIfd, reader.littleEndian);
    const makerNotePointer = exifIfd.get(TAG_MAKER_NOTE);
    if (!makerNotePointer) return null;
    const makerNote = readIfd(reader, makerNotePointer.value);
    const shotInfo = makerNote.get(TAG_SHOT_INFO);
    if (!shotInfo || shotInfo.count <= 7) return null;
    const mode = reader.s16(shotInfo.value + 14);
    return { mode, ...processingOf(reader, makerNote), iso };
  }

  // A truncated or malformed file gives no verdict rather than a wrong one.
  function parseCanonShotWb(input) {
    const bytes = asBytes(input);
    if (!bytes || bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
    const tiffStart = findTiffStart(bytes);
    if (tiffStart === null) return null;
    const order = byteOrderAt(bytes, tiffStart);
    if (!order) return null;
    try {
      return readShotWb(bytes, tiffStart, order);
    } catch (error) {
      if (error === OUT_OF_BOUNDS) return null;
      throw error;
    }
  }

  // The two Auto modes re-decide every frame, so no correction stays put.
  function isAutoWbMode(mode) {
    return mode === 0 || mode === 23;
  }

  const MODE_KELVIN = 9;

  function wbShotMismatch(expected, shot) {
    if (!expected || !shot) return null;
    const kelvinAxis = expected.axis === 'kelvin';
    if (kelvinAxis && shot.mode !== MODE_KELVIN) return { problem: 'no-kelvin', mode: shot.mode };
    if (!kelvinAxis && isAutoWbMode(shot.mode)) return { problem: 'auto', mode: shot.mode };
    if (shot.shiftAb === null || shot.shiftAb === undefined) return null;
    const ab = kelvinAxis ? 0 : expected.ab;
    const notApplied =
      (kelvinAxis && shot.kelvin !== expected.kelvin) ||
      shot.shiftAb !== ab ||
      shot.shiftGm !== Math.round(expected.gm);
    return notApplied ? { problem: 'not-applied', shot } : null;
  }

  function isoFromLabel(label) {
    const match = /iso\s*(\d+)/i.exec(typeof label === 'string' ? label : '');
    return match ? parseInt(match[1], 10) : null;
  }

  // A value missing on either side never condemns a photo.
  function shotIsoWrong(shotIso, expectedIso) {
    return shotIso > 0 && expectedIso > 0 && shotIso !== expectedIso;
  }

  const KSW = Object.freeze({
    cameraGone,
    cameraChecksAllowed,
    signedGm,
    gmLabel,
    composeOntoBase,
    isSettled,
    miredStep,
    wbMiredTolerance,
    wbTintTolerance,
    observedKelvinGain,
    wbSecant,
    wbTintSecant,
    wbNextAction,
    wbShouldRevert,
    WB_KEEP_BEST_MARGIN,
    wbSameSettingNote,
    SHIFT_ANCHOR_MIRED,
    shiftAxisProfile,
    axisKelvinFromAb,
    abFromAxisKelvin,
    abLabel,
    parseCanonShotWb,
    isAutoWbMode,
    wbShotMismatch,
    wbNotResponding,
    isoFromLabel,
    shotIsoWrong,
    liveToneCurve,
    liveToneTable,
    liveToneIsIdentity,
    exposureVerdict,
    exposureStep,
    nominalStops,
    formatStops,
    flashAdvice,
    clickPatchSize,
    patchStats,
    flashStepStops,
    flashReach,
    notchBounce,
    flashPlan,
    lockReference,
    refreshReference,
    cardStillThere,
    MIRED_TOLERANCE,
    EV_TOLERANCE,
    MAX_EXPOSURE_STEP,
    mapRegionToLive,
  });

  if (root) root.KSW = KSW;
  if (typeof module !== 'undefined' && module.exports) module.exports = KSW;
})(typeof window !== 'undefined' ? window : null);
