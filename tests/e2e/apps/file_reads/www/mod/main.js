import { answer } from './util.js';
const later = await import('./util.js');
window.moduleAnswer = answer + later.answer;
window.dispatchEvent(new Event('module-ran'));
