'use strict';

// The page shell with every feature folder swapped for a recording fake by the
// bundler (see browser.js), plus handles on the shell's own pieces for the tests.
import { checkPermission } from '../../../../ui/src/permission.js';
import { pickFromScreen } from '../../../../ui/src/pick.js';
import { state } from '../../../../ui/src/state.js';
import '../../../../ui/src/main.js';

window.__state = state;
window.__pickFromScreen = pickFromScreen;
window.__checkPermission = checkPermission;
