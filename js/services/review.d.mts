export * from './review.js';
export { default } from './review.js';
