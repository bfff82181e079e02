'use strict';

// The body's own names for its codes, as the camera thread writes them into its
// replies: the page reads back only the ISO number, "Auto" and "Manual", but the
// tests compare whole option lists and messages.

const ISO_SPEEDS = [
  25, 32, 40, 50, 64, 80, 100, 125, 160, 200, 250, 320, 400, 500, 640, 800, 1000, 1250, 1600, 2000,
  2500, 3200, 4000, 5000, 6400, 8000, 10000, 12800, 16000, 20000, 25600, 32000, 40000, 51200, 64000,
  80000, 102400,
];
const F_NUMBERS = [
  1.0, 1.2, 1.4, 1.8, 2.0, 2.2, 2.5, 2.8, 3.2, 3.5, 4.0, 4.5, 5.0, 5.6, 6.3, 7.1, 8.0, 9.0, 10, 11, 13,
  14, 16, 18, 20, 22, 25, 29,
];
const SHUTTER_ROWS = [
  ['30"', '25"', '20"', '20"'], ['15"', '13"', '10"', '10"'], ['8"', '6"', '6"', '5"'],
  ['4"', '3.2"', '3"', '2.5"'], ['2"', '1.6"', '1.5"', '1.3"'], ['1"', '0.8"', '0.7"', '0.6"'],
  ['0.5"', '0.4"', '0.3"', '0.3"'], ['1/4', '1/5', '1/6', '1/6'], ['1/8', '1/10', '1/10', '1/13'],
  ['1/15', '1/20', '1/20', '1/25'], ['1/30', '1/40', '1/45', '1/50'], ['1/60', '1/80', '1/90', '1/100'],
  ['1/125', '1/160', '1/180', '1/200'], ['1/250', '1/320', '1/350', '1/400'],
  ['1/500', '1/640', '1/750', '1/800'], ['1/1000', '1/1250', '1/1500', '1/1600'],
  ['1/2000', '1/2500', '1/3000', '1/3200'], ['1/4000', '1/5000', '1/6000', '1/6400'],
  ['1/8000', '—', '—', '—'],
];
const SHUTTER_COLUMNS = { 0: 0, 3: 1, 4: 2, 5: 3 };
const AE_MODES = ['Program', 'Tv', 'Av', 'Manual', 'Bulb'];
const WB_MODES = {
  0: 'Auto', 1: 'Daylight', 2: 'Cloudy', 3: 'Tungsten', 4: 'Fluorescent', 5: 'Flash', 6: 'Custom',
  8: 'Shade', 9: 'Colour temperature',
};
const PRESET_KELVIN = { 1: 5200, 2: 6000, 3: 3200, 4: 4000, 5: 6000, 8: 7000 };
export const PRESET_CODES = {
  auto: 0, daylight: 1, cloudy: 2, tungsten: 3, fluorescent: 4, flash: 5, shade: 8,
};

// A later value wins only when strictly nearer, so ties keep the earlier one.
function nearest(table, x) {
  return table.reduce((best, v) => (Math.abs(Math.log(v / x)) < Math.abs(Math.log(best / x)) ? v : best));
}

export function isoLabel(code) {
  if (code === 0) return 'Auto';
  return `ISO ${nearest(ISO_SPEEDS, 100 * 2 ** ((code - 72) / 8))}`;
}

export function apertureLabel(code) {
  if (code === 0 || code === 0xffffffff) return '—';
  const v = nearest(F_NUMBERS, 2 ** ((code - 8) / 16));
  return `f/${Number.isInteger(v) ? v : v.toFixed(1)}`;
}

export function shutterLabel(code) {
  if (code === 0x0c) return 'Bulb';
  if (code < 0x10 || code > 0xa0) return '—';
  const column = SHUTTER_COLUMNS[code & 7];
  return column === undefined ? '—' : SHUTTER_ROWS[(code - 0x10) >> 3][column];
}

export function compensationLabel(code) {
  const n = ((code & 0xff) << 24) >> 24;
  if (n === 0) return '0';
  const sign = n > 0 ? '+' : '-';
  const whole = Math.abs(n) >> 3;
  const fraction = { 3: '1/3', 4: '1/2', 5: '2/3' }[Math.abs(n) & 7];
  if (!fraction) return whole > 0 ? `${sign}${whole}` : '0';
  return whole > 0 ? `${sign}${whole} ${fraction}` : `${sign}${fraction}`;
}

export function aeModeName(code) {
  return AE_MODES[code] ?? `Mode ${code}`;
}

export function wbModeName(code) {
  return WB_MODES[code] ?? `mode ${code}`;
}

export function presetKelvin(code) {
  return PRESET_KELVIN[code] ?? null;
}
