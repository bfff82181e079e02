'use strict';
// Memory of the processes a benchmark run started, read from /proc: the
// program the driver started and the web processes under it.
const fs = require('node:fs');

const statusKiB = (pid, field) => {
  const match = new RegExp(`${field}:\\s+(\\d+)`).exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return match ? Number(match[1]) : 0;
};

const peakKiB = (pid) => statusKiB(pid, 'VmHWM');

// Only the processes this run started count, whatever else runs on the machine.
const childrenOf = (pid) => {
  const tasks = fs.readdirSync(`/proc/${pid}/task`);
  return tasks.flatMap((task) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/)
        .filter(Boolean).map(Number);
    } catch {
      return [];
    }
  });
};
const descendantsOf = (pid) => childrenOf(pid).flatMap((child) => [child, ...descendantsOf(child)]);

// WebDriver starts the program: it is the driver's child running that file.
const programOf = (driverPid, binary) => {
  const pid = childrenOf(driverPid).find((child) => fs.readlinkSync(`/proc/${child}/exe`) === binary);
  if (!pid) throw new Error(`${binary} is not a child of the driver`);
  return pid;
};

// The peak and the present resident memory, in KiB, of the program's web
// process (the one that runs its pages).
const webProcessMemory = (driverPid, binary) => {
  const web = descendantsOf(programOf(driverPid, binary))
    .find((pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'));
  if (!web) throw new Error('the program has no web process');
  return { peak: peakKiB(web), now: statusKiB(web, 'VmRSS') };
};

module.exports = { peakKiB, childrenOf, descendantsOf, programOf, webProcessMemory };
