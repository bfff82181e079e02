'use strict';

export const CSV_COLUMNS = [
  'timestamp',
  'mode',
  'camera',
  'light_source_k',
  'metering_target',
  'r',
  'g',
  'b',
  'neutrality',
  'measured_cct_k',
  'duv',
  'recommended_kelvin',
  'tint',
  'ev_stops',
  'luma_255',
  'notes',
];

// RFC 4180: a field holding a quote, comma or line break is quoted, inner quotes doubled.
export function csvField(value) {
  if (value === null || value === undefined) return '';
  const text = String(value);
  return /["\n\r,]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function csvRow(record) {
  return CSV_COLUMNS.map((column) => csvField(record[column])).join(',');
}
