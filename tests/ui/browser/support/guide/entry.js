'use strict';

// The shipped page with handles for the guided tests.
import { G } from '../../../../../ui/src/guide/index.js';
import { guideViewer } from '../../../../../ui/src/guide/viewer.js';
import '../../../../../ui/src/main.js';

window.__guide = G;
window.__guideViewer = guideViewer;
