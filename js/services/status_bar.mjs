// marletServices.statusBar as an ES module.
import './services.js';
import './status_bar.js';

const api = globalThis.marletServices.statusBar;
export default api;
