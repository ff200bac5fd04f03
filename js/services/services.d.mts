/// <reference path="../marlet.d.ts" />
declare const services: MarletServices;
export default services;
