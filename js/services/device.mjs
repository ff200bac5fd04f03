// marletServices.device as an ES module.
import './services.js';
import './device.js';

const api = globalThis.marletServices.device;
export default api;
