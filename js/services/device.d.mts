export * from './device.js';
export { default } from './device.js';
