'use strict';

export { cooldownOk, routeImageFile, setupIntake } from './intake.js';
