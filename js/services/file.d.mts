export * from './file.js';
export { default } from './file.js';
