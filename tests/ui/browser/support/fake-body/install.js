'use strict';

import { createFakeBody } from './body.js';

// Bundled into an init script: the body exists before the page's own scripts
// run, and the mocked shell hands it every camera command and scheme fetch.
const body = createFakeBody(window.__fakeBodyConfig ?? {});
window.__body = body;
window.__shellBody = body;
