// marletServices.localStorage as an ES module.
import './services.js';
import './local_storage.js';

const api = globalThis.marletServices.localStorage;
export default api;
