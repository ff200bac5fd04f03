export * from './local_storage.js';
export { default } from './local_storage.js';
