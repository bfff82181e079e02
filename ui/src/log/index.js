'use strict';

export { recordExposure, recordWB } from './rows.js';
export { exportLog, flushLog, scheduleFlush, setupSessionLog } from './session-log.js';
export { csvField, csvRow, CSV_COLUMNS } from './csv.js';
