'use strict';

import { installScene } from './scene.js';

// Bundled into an init script that runs after the body's: the body's pictures
// come from the scene the test configured.
installScene(window.__body, window.__fakeSceneConfig ?? {});
