export * from './status_bar.js';
export { default } from './status_bar.js';
