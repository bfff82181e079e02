'use strict';

import { byId, setShown } from '../dom.js';
import { createImageSampler, zoomIds } from '../sampler/sampler.js';
import { G } from './state.js';

// The Guided tab's photo viewer. The run loads its own photos straight into
// it; a file dropped or pasted during a run never replaces the run's photo.

let viewer = null;

export let gSampler = null;

export function createGuideViewer(onSelect) {
  viewer = createImageSampler({
    canvas: byId('gCanvas'),
    wrap: byId('gCanvasWrap'),
    zoom: zoomIds('g'),
    onSample: (_sample, region) => onSelect(region),
    onLoad: () => setShown(byId('gPlaceholder'), false),
    // A double click on a camera photo leaves it on screen.
    onKeep: () => {},
  });
  gSampler = {
    ...viewer,
    loadFile(file, onError, origin) {
      if (G.phase === 'running') return Promise.resolve(false);
      return viewer.loadFile(file, onError, origin);
    },
  };
}

export function guideViewer() {
  return viewer;
}
