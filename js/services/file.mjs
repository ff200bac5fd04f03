// marletServices.file as an ES module.
import './services.js';
import './file.js';

const api = globalThis.marletServices.file;
export default api;
