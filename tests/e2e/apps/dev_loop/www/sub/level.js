window.level = 1;
console.warn('level', window.level);
