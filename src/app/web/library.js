// JavaScript functions the game's C code calls, replacing emscripten's own where named so.
mergeInto(LibraryManager.library, {
  // SDL sizes the drawing buffer as the canvas' CSS size times this. A phone at 3x would
  // draw more than twice the pixels of 2x for a sharpness hardly seen at arm's length, and
  // lose its frame rate; the page sets the cap (Module.maxPixelRatio).
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof window !== 'undefined' && window.devicePixelRatio) || 1;
    return Math.min(ratio, Module['maxPixelRatio'] || ratio);
  },
});
