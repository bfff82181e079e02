import './fake-parts.js';
import '../../../../ui/src/main.js';
