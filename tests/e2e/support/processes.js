'use strict';
// The processes a run started, read from /proc, whatever else runs on the machine.
const fs = require('node:fs');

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

// WebDriver starts the program itself: it is the driver's child running that file.
const programStartedBy = (driverPid, binary) => {
  const file = fs.realpathSync(binary);
  const pid = childrenOf(driverPid).find((child) => fs.readlinkSync(`/proc/${child}/exe`) === file);
  if (!pid) throw new Error(`${binary} is not a child of the driver`);
  return pid;
};

module.exports = { childrenOf, descendantsOf, programStartedBy };
