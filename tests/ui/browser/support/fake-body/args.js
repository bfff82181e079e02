'use strict';

// The command bridge reads every argument before a camera command runs and
// refuses the call with these texts; the fake refuses the same calls.

const INTEGERS = {
  u32: ['an unsigned 32-bit integer', 0, 2 ** 32 - 1],
  u64: ['an unsigned 64-bit integer', 0, Number.MAX_SAFE_INTEGER],
  i32: ['a signed 32-bit integer', -(2 ** 31), 2 ** 31 - 1],
};

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'boolean') return 'a boolean';
  if (typeof value === 'number') return Number.isInteger(value) ? 'an integer' : 'a number with a fraction';
  if (typeof value === 'string') return 'a string';
  return Array.isArray(value) ? 'an array' : 'an object';
}

function problem(kind, value) {
  if (kind === 'string') return typeof value === 'string' ? null : `expected a string, got ${describe(value)}`;
  if (kind === 'bool') return typeof value === 'boolean' ? null : `expected a boolean, got ${describe(value)}`;
  const [name, min, max] = INTEGERS[kind];
  if (!Number.isInteger(value)) return `expected ${name}, got ${describe(value)}`;
  if (value < min || value > max) return `expected ${name}, got an integer out of range (${value})`;
  return null;
}

// spec: key -> kind, or [kind, default] for a key the command may leave out.
export function readArgs(command, args, spec) {
  if (args === null || typeof args !== 'object' || Array.isArray(args)) {
    throw `invalid arguments for command ${command}: expected a JSON object, got ${describe(args)}`;
  }
  const out = {};
  for (const [key, rule] of Object.entries(spec)) {
    const [kind, fallback] = Array.isArray(rule) ? rule : [rule];
    if (!Object.hasOwn(args, key)) {
      if (Array.isArray(rule)) {
        out[key] = fallback;
        continue;
      }
      throw `invalid args \`${key}\` for command \`${command}\`: missing required key`;
    }
    const wrong = problem(kind, args[key]);
    if (wrong) throw `invalid args \`${key}\` for command \`${command}\`: ${wrong}`;
    out[key] = args[key];
  }
  return out;
}
