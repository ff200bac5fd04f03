/// <reference path="../marlet.d.ts" />
// services.js: the namespace the service modules attach to.
declare const services: MarletServices;
export default services;
