'use strict';
// Built-in objects that no global names but that pages and tests reach all the same.
module.exports = () => {
    const typedArray = Object.getPrototypeOf(Uint8Array);
    return {
        TypedArray: typedArray,
        'TypedArray.prototype': typedArray.prototype,
        IteratorPrototype: Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]())),
        AsyncIteratorPrototype: Object.getPrototypeOf(Object.getPrototypeOf(
            (async function* () {})()[Symbol.asyncIterator]())),
    };
};
