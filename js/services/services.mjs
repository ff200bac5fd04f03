// The namespace of the service modules as an ES module.
import './services.js';

export default globalThis.marletServices;
