'use strict';

// The shipped page with handles for the guided tests.
import { G } from '../../../../../ui/src/guide/index.js';
import '../../../../../ui/src/main.js';

window.__guide = G;
