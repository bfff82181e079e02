'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const KSW = require('../../../ui/workflow.js');
const { buildExifJpeg, segment, shotInfo, processingInfo, app1End } = require('./fixtures/exif-jpeg.js');

const { parseCanonShotWb, wbShotMismatch, isAutoWbMode, isoFromLabel, shotIsoWrong } = KSW;

const R50_KELVIN = { mode: 9, kelvin: 5200, shiftAb: -3, shiftGm: -2, iso: 200 };
const r50Options = { processingInfo: processingInfo({ kelvin: 5200, shiftAb: -3, shiftGm: -2 }) };

test('parseCanonShotWb reads the same shot in either byte order', () => {
  for (const littleEndian of [true, false]) {
    const jpeg = buildExifJpeg({ ...r50Options, littleEndian });
    assert.deepEqual(parseCanonShotWb(jpeg), R50_KELVIN, `littleEndian ${littleEndian}`);
  }
});

test('parseCanonShotWb reads the values a file holds', () => {
  const cases = [
    {
      name: 'an APP0 before the Exif APP1 is skipped by its length',
      options: { segmentsBefore: [segment(0xe0, Buffer.from('JFIF\0\x01\x01\0\0\x01\0\x01\0\0', 'latin1'))] },
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 1, iso: 200 },
    },
    {
      name: 'an APP1 signed "Exif" without two zero bytes is skipped like any segment',
      options: { segmentsBefore: [segment(0xe1, Buffer.from('Exif\0\x01MM\0*\0\0\0\x08', 'latin1'))] },
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 1, iso: 200 },
    },
    {
      name: 'ShotInfo of 8 elements without ProcessingInfo',
      options: { shotInfo: shotInfo({ mode: 6 }), processingInfo: null },
      expected: { mode: 6, kelvin: null, shiftAb: null, shiftGm: null, iso: 200 },
    },
    {
      name: 'ProcessingInfo of only 13 elements',
      options: { shotInfo: shotInfo({ mode: 6 }), processingInfo: processingInfo({ length: 13 }) },
      expected: { mode: 6, kelvin: null, shiftAb: null, shiftGm: null, iso: 200 },
    },
    {
      name: 'an ISO stored as LONG is no ISO, not a failure',
      options: { iso: { type: 4, count: 1, value: 200 } },
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 1, iso: null },
    },
    {
      name: 'an ISO entry with count 0 is no ISO',
      options: { iso: { type: 3, count: 0, value: 200 } },
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 1, iso: null },
    },
    {
      name: 'no ISO entry at all',
      options: { iso: null },
      expected: { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 1, iso: null },
    },
    {
      name: 'ISO 3200 and Auto WB, big-endian',
      options: { littleEndian: false, iso: 3200, shotInfo: shotInfo({ mode: 23 }) },
      expected: { mode: 23, kelvin: 5600, shiftAb: 0, shiftGm: 1, iso: 3200 },
    },
  ];
  for (const { name, options, expected } of cases) {
    assert.deepEqual(parseCanonShotWb(buildExifJpeg(options)), expected, name);
  }
});

test('parseCanonShotWb gives null for foreign and malformed files', () => {
  const valid = buildExifJpeg();
  const startOfScanFirst = Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    segment(0xda, Buffer.from([1, 1, 0, 0, 63, 0])),
    valid.subarray(2),
  ]);
  const cases = [
    ['no input', undefined],
    ['null', null],
    ['a text', 'not a jpeg'],
    ['3 bytes', Buffer.from([0xff, 0xd8, 0xff])],
    ['a PNG signature', Buffer.concat([Buffer.from([0x89, 0x50]), valid.subarray(2)])],
    ['start of scan as the first segment', startOfScanFirst],
    ['a segment length below 2', Buffer.from([0xff, 0xd8, 0xff, 0xe1, 0x00, 0x01, 0, 0, 0, 0])],
    ['no Exif APP1', Buffer.concat([Buffer.from([0xff, 0xd8]), segment(0xe0, Buffer.alloc(14))])],
    ['byte order "XX"', buildExifJpeg({ byteOrder: 'XX' })],
    ['byte order "IM"', buildExifJpeg({ byteOrder: 'IM' })],
    ['no Exif IFD pointer', buildExifJpeg({ exifPointer: false })],
    ['no maker note', buildExifJpeg({ makerNote: false })],
    ['no ShotInfo', buildExifJpeg({ shotInfo: null })],
    ['ShotInfo with 7 elements', buildExifJpeg({ shotInfo: shotInfo({ length: 7 }) })],
    ['a maker note past the end of the file', buildExifJpeg({ makerNoteOffset: 100000 })],
    ['a maker note at the largest offset', buildExifJpeg({ makerNoteOffset: 0xffffffff })],
    ['IFD0 past the end of the file', buildExifJpeg({ ifd0Offset: 0xfffffff0, littleEndian: false })],
  ];
  for (const [name, input] of cases) {
    assert.equal(parseCanonShotWb(input), null, name);
  }
});

test('parseCanonShotWb reads a view into a larger buffer only within the view', () => {
  const jpeg = buildExifJpeg(r50Options);
  const host = new Uint8Array(jpeg.length + 64).fill(0xee);
  host.set(jpeg, 32);
  assert.deepEqual(parseCanonShotWb(host.subarray(32, 32 + jpeg.length)), R50_KELVIN);
  assert.deepEqual(parseCanonShotWb(host.slice(32, 32 + jpeg.length).buffer), R50_KELVIN);
  // The bytes past the view are in the buffer, yet the view ends before them.
  const cut = app1End(jpeg) - 1;
  assert.equal(parseCanonShotWb(host.subarray(32, 32 + cut)), null);
});

test('parseCanonShotWb gives the full answer or null for a file cut at every length', () => {
  for (const littleEndian of [true, false]) {
    const jpeg = buildExifJpeg({ ...r50Options, littleEndian });
    const end = app1End(jpeg);
    for (let cut = 0; cut <= jpeg.length; cut += 1) {
      const expected = cut >= end ? R50_KELVIN : null;
      assert.deepEqual(parseCanonShotWb(jpeg.subarray(0, cut)), expected, `cut at ${cut}, littleEndian ${littleEndian}`);
    }
  }
});

function isShotWbShape(value) {
  const fields = ['mode', 'kelvin', 'shiftAb', 'shiftGm', 'iso'];
  const int16OrNull = (v) => v === null || (Number.isInteger(v) && v >= -32768 && v <= 65535);
  return Object.keys(value).sort().join() === [...fields].sort().join() && fields.every((f) => int16OrNull(value[f]));
}

test('parseCanonShotWb never throws on a file corrupted at any offset', () => {
  for (const littleEndian of [true, false]) {
    const jpeg = buildExifJpeg({ ...r50Options, littleEndian });
    for (let at = 0; at < jpeg.length; at += 1) {
      for (const byte of [0x00, 0xff, jpeg[at] ^ 0x01, jpeg[at] ^ 0x80]) {
        const corrupt = Buffer.from(jpeg);
        corrupt[at] = byte;
        const result = parseCanonShotWb(corrupt);
        assert.ok(result === null || isShotWbShape(result), `byte ${byte} at ${at}: ${JSON.stringify(result)}`);
      }
    }
  }
});

test('isAutoWbMode is true only for the two Auto modes', () => {
  const cases = [
    [0, true],
    [23, true],
    [1, false],
    [6, false],
    [9, false],
  ];
  for (const [mode, expected] of cases) assert.equal(isAutoWbMode(mode), expected, `mode ${mode}`);
});

test('wbShotMismatch compares the photo with the setting the loop expects', () => {
  const kelvin = { axis: 'kelvin', kelvin: 5600, ab: 0, gm: 1 };
  const shift = { axis: 'shift', kelvin: 5405, ab: 3, gm: -1 };
  const shot = (fields) => ({ mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 1, iso: 100, ...fields });
  const cases = [
    ['Kelvin axis, as set', kelvin, shot({}), null],
    ['Kelvin axis, Custom WB', kelvin, shot({ mode: 6 }), { problem: 'no-kelvin', mode: 6 }],
    ['Kelvin axis, other Kelvin', kelvin, shot({ kelvin: 5500 }), { problem: 'not-applied', shot: shot({ kelvin: 5500 }) }],
    ['Kelvin axis, A/B left on', kelvin, shot({ shiftAb: 2 }), { problem: 'not-applied', shot: shot({ shiftAb: 2 }) }],
    ['Kelvin axis, other G/M', kelvin, shot({ shiftGm: 0 }), { problem: 'not-applied', shot: shot({ shiftGm: 0 }) }],
    ['Kelvin axis, G/M 0.6 rounds to 1', { ...kelvin, gm: 0.6 }, shot({}), null],
    ['Kelvin axis, no processing info', kelvin, shot({ kelvin: null, shiftAb: null, shiftGm: null }), null],
    ['shift axis, as set on Custom', shift, shot({ mode: 6, shiftAb: 3, shiftGm: -1 }), null],
    ['shift axis, Kelvin not compared', shift, shot({ kelvin: 7000, shiftAb: 3, shiftGm: -1 }), null],
    ['shift axis, Auto', shift, shot({ mode: 0, shiftAb: 3, shiftGm: -1 }), { problem: 'auto', mode: 0 }],
    ['shift axis, Auto (ambience)', shift, shot({ mode: 23 }), { problem: 'auto', mode: 23 }],
    ['shift axis, A/B not applied', shift, shot({ mode: 6, shiftAb: 0, shiftGm: -1 }), { problem: 'not-applied', shot: shot({ mode: 6, shiftAb: 0, shiftGm: -1 }) }],
    ['no shot', kelvin, null, null],
    ['no expectation', undefined, shot({}), null],
  ];
  for (const [name, expected, photo, result] of cases) {
    assert.deepEqual(wbShotMismatch(expected, photo), result, name);
  }
});

test('isoFromLabel and shotIsoWrong', () => {
  const labels = [
    ['ISO 200', 200],
    ['iso3200', 3200],
    ['Auto', null],
    [undefined, null],
    ['ISO', null],
    ['H ISO  51200', 51200],
  ];
  for (const [label, iso] of labels) assert.equal(isoFromLabel(label), iso, String(label));

  const pairs = [
    [1600, 200, true],
    [200, 200, false],
    [null, 200, false],
    [1600, null, false],
    [0, 200, false],
  ];
  for (const [shotIso, expectedIso, wrong] of pairs) {
    assert.equal(shotIsoWrong(shotIso, expectedIso), wrong, `${shotIso} vs ${expectedIso}`);
  }
});
