'use strict';

// Page arithmetic rounds halves toward +∞; adding 0 turns a −0 into 0.
export function roundHalfUp(value) {
  return Math.round(value) + 0;
}

// toFixed rounds the exact value with ties away from zero; a value that rounds
// to zero prints without a minus sign.
export function fixed(value, digits) {
  const text = value.toFixed(digits);
  return /^-0\.?0*$/.test(text) ? text.slice(1) : text;
}

export function percent(fraction) {
  return fixed(fraction * 100, 1);
}

// "+" before a value of 0 or more, as the readouts and the log print it.
export function signed(value, digits) {
  const text = fixed(value, digits);
  return text.startsWith('-') ? text : `+${text}`;
}

// A count in a sentence agrees in number: "1 correction", "2 corrections".
export function counted(n, word) {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}
