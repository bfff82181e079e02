'use strict';

export function setupSessionLog() {}
