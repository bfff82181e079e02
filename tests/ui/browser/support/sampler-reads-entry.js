'use strict';

// The shipped page with what a test needs to read a photo both ways: through
// a photo frame of its own, and from a natural-size copy of the decoded image
// by the same colour sums and region geometry.
import { KS, KSW } from '../../../../ui/src/science.js';
import { boxPixels, pointPatch, regionPixels } from '../../../../ui/src/sampler/geometry.js';
import { createImageSampler } from '../../../../ui/src/sampler/sampler.js';
import { state } from '../../../../ui/src/state.js';
import '../../../../ui/src/main.js';

window.__sampling = { KS, KSW, boxPixels, pointPatch, regionPixels, createImageSampler, state };
