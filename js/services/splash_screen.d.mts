export * from './splash_screen.js';
export { default } from './splash_screen.js';
