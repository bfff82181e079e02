'use strict';

// What the page shell asked of the faked features, in order; the tests read and
// steer it through window.__fake.
export const fake = {
  calls: [],
  phase: 'ready',
  liveOn: false,
  failing: new Set(),
};

export function recorded(name, body = () => {}) {
  return (...args) => {
    fake.calls.push(name);
    if (fake.failing.has(name)) throw new Error(`${name} broke`);
    return body(...args);
  };
}

window.__fake = fake;
