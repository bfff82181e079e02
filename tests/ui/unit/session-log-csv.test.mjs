import { test } from 'node:test';
import assert from 'node:assert/strict';
import { csvField, csvRow, CSV_COLUMNS } from '../../../ui/src/log/csv.js';

test('csvField quotes a quote, comma, line feed or carriage return and doubles inner quotes', () => {
  const cases = [
    [null, ''],
    [undefined, ''],
    ['', ''],
    [0, '0'],
    [5600, '5600'],
    ['+1.2', '+1.2'],
    ['tint step estimated; guided, check 2', '"tint step estimated; guided, check 2"'],
    ['a "quoted" word', '"a ""quoted"" word"'],
    ['two\nlines', '"two\nlines"'],
    ['carriage\rreturn', '"carriage\rreturn"'],
    ['"', '""""'],
    [false, 'false'],
  ];
  for (const [value, expected] of cases) assert.equal(csvField(value), expected, JSON.stringify(value));
});

test('csvRow writes all 16 columns in order, empty where the record has none', () => {
  assert.equal(CSV_COLUMNS.length, 16);
  assert.equal(csvRow({}), ','.repeat(15));
  assert.equal(
    csvRow({ notes: 'x, y', timestamp: 't', mode: 'exposure', luma_255: 118, ev_stops: '-0.3', extra: 'ignored' }),
    't,exposure,,,,,,,,,,,,-0.3,118,"x, y"',
  );
});
