// marletServices.review as an ES module.
import './services.js';
import './review.js';

const api = globalThis.marletServices.review;
export default api;
