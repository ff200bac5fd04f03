// marletServices.splashScreen as an ES module.
import './services.js';
import './splash_screen.js';

const api = globalThis.marletServices.splashScreen;
export default api;
