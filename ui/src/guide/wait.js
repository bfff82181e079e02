'use strict';

import { G, GuideStopped } from './state.js';

// The single operator wait and the cooperative stop. `onWaiterChange` lets the
// buttons over the photo follow what the wait accepts.

let onWaiterChange = () => {};

export function watchWaiter(callback) {
  onWaiterChange = callback;
}

export function accepts(kind) {
  return Boolean(G.waiter?.kinds.has(kind));
}

// kinds: "select" (value an area), "primary" (value "primary" or "secondary"),
// "retake", "clear".
// A stop that came while the run was busy elsewhere (a command, a decode) has
// no wait to reject: the next wait is refused at once instead of waiting forever.
export function waitForAny(kinds) {
  if (G.abort) return Promise.reject(new GuideStopped());
  return new Promise((resolve, reject) => {
    G.waiter = { kinds: new Set(kinds), resolve, reject };
    onWaiterChange();
  });
}

export function clearWaiter() {
  G.waiter = null;
  onWaiterChange();
}

export function settleWaiter(kind, value) {
  if (!accepts(kind)) return false;
  const { resolve } = G.waiter;
  clearWaiter();
  resolve({ kind, value });
  return true;
}

export function rejectWaiter() {
  if (!G.waiter) return;
  const { reject } = G.waiter;
  clearWaiter();
  reject(new GuideStopped());
}

export function checkAbort() {
  if (G.abort) throw new GuideStopped();
}
