'use strict';

// Later concerns plug into the page shell by name, so the shell can call them
// before they exist: a name nobody provided answers undefined and does nothing.
const registry = new Map();

export function provide(name, fn) {
  registry.set(name, fn);
}

export function call(name, ...args) {
  const fn = registry.get(name);
  return fn ? fn(...args) : undefined;
}
