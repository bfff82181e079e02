'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const KS = require('../../../ui/color.js');

const GREY = { r: 128, g: 128, b: 128 };
const GREENER = { r: 122, g: 132, b: 122 };

// Steps a double by whole units in the last place until `accept` holds, so a
// test can hit an exact binary tie instead of a value merely near one.
function nearestDoubleWhere(start, accept) {
  const view = new DataView(new ArrayBuffer(8));
  for (let offset = 0; offset <= 64; offset++) {
    for (const sign of [1, -1]) {
      view.setFloat64(0, start);
      view.setBigInt64(0, view.getBigInt64(0) + BigInt(sign * offset));
      const candidate = view.getFloat64(0);
      if (accept(candidate)) return candidate;
    }
  }
  throw new Error(`no double near ${start} satisfies the condition`);
}

function unitsGiving(perUnit) {
  const delta = KS.calibrateDuvPerUnit(GREY, GREENER, 6, 'G').delta;
  return nearestDoubleWhere(delta / perUnit, (units) => delta / units === perUnit);
}

test('linearToSrgb255 takes an exact half level upward', () => {
  const halfLevel = nearestDoubleWhere(0.5 / 255 / 12.92, (L) => 255 * (12.92 * L) === 0.5);
  assert.equal(KS.linearToSrgb255(halfLevel), 1);
});

test('calibration figures round the exact binary value, ties away from zero', () => {
  const exactTie = KS.calibrateDuvPerUnit(GREY, GREENER, unitsGiving(1 / 64), 'G');
  assert.match(exactTie.message, /^Result \(0\.01563 per unit\)/);
  const justBelowTie = KS.calibrateDuvPerUnit(GREY, GREENER, unitsGiving(0.002005), 'G');
  assert.equal(justBelowTie.duvPerUnit, 0.002005);
  assert.equal(justBelowTie.message, 'Measured 0.00200 Duv per unit (1.11× the default).');
});
