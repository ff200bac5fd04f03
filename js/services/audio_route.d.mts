export * from './audio_route.js';
export { default } from './audio_route.js';
