// marletServices.orientation as an ES module.
import './services.js';
import './orientation.js';

const api = globalThis.marletServices.orientation;
export default api;
