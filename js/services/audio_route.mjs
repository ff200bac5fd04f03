// marletServices.audioRoute as an ES module.
import './services.js';
import './audio_route.js';

const api = globalThis.marletServices.audioRoute;
export default api;
