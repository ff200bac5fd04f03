export * from './orientation.js';
export { default } from './orientation.js';
