'use strict';

import { errorText, invoke } from '../bridge.js';
import { byId, setShown } from '../dom.js';
import { csvRow, CSV_COLUMNS } from './csv.js';

// Readings queue here and reach the day's file a moment later, in one write per
// burst, retried until written. Rows still queued when the window closes are lost.

const FLUSH_DELAY_MS = 400;
const RETRY_DELAY_MS = 5000;

const sessionRows = [];
let savedCount = 0;
let logPath = null;
let flushTimer = null;
let writing = null;

function showCount() {
  byId('logCount').textContent = String(savedCount + sessionRows.length);
  byId('exportLog').disabled = !(logPath || sessionRows.length);
}

function showStatus(text) {
  const line = byId('logStatus');
  line.textContent = text;
  setShown(line, Boolean(text));
}

// The date is the one of the write, in UTC: a reading queued before midnight
// and written after goes into the new day's file.
function logFileName() {
  return `session-${new Date().toISOString().slice(0, 10)}.csv`;
}

async function write(rows) {
  try {
    logPath = await invoke('append_session_log', { filename: logFileName(), header: CSV_COLUMNS.join(','), rows });
    // A reading made while the write was in flight stays queued for the next one.
    sessionRows.splice(0, rows.length);
    savedCount += rows.length;
    showStatus('');
  } catch (err) {
    showStatus(`Could not save the log (will retry): ${errorText(err)}`);
  }
}

export async function flushLog() {
  clearTimeout(flushTimer);
  flushTimer = null;
  if (writing || !sessionRows.length) return;
  writing = write(sessionRows.slice());
  await writing;
  writing = null;
  showCount();
  if (sessionRows.length && !flushTimer) flushTimer = setTimeout(flushLog, RETRY_DELAY_MS);
}

export function scheduleFlush() {
  showCount();
  clearTimeout(flushTimer);
  flushTimer = setTimeout(flushLog, FLUSH_DELAY_MS);
}

export function queueRow(record) {
  sessionRows.push(csvRow(record));
  scheduleFlush();
}

// Waits for a write in flight and for the flush, and opens the folder only on a
// file that exists.
export async function exportLog() {
  if (writing) await writing;
  await flushLog();
  if (!logPath) return;
  try {
    await invoke('reveal_path', { path: logPath });
  } catch (err) {
    showStatus(errorText(err));
  }
}

export function setupSessionLog() {
  byId('exportLog').addEventListener('click', exportLog);
  showCount();
}
