// Runs before the game's main: starts what start-up can do while the wasm and the data file
// download, reads the page's arguments from its URL, and gives the game the copy-out that keeps
// IndexedDB up to date.

// When each step of start-up ended, in milliseconds from the page's navigation (the measuring
// script reports them beside the first frame).
Module.stiltsStartUp = { script: performance.now() };

// The canvas's drawing buffer at the size the game gives it (render/window_web.cpp, FollowPage:
// its CSS size times the pixel ratio) before any context is made on it: the context's first
// buffer is then the one the game draws in, not one remade when the game resizes it.
(function () {
  var canvas = Module.canvas;
  if (!canvas) return;
  var box = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
  canvas.width = Math.max(1, Math.round(Math.max(box.width, 1) * ratio));
  canvas.height = Math.max(1, Math.round(Math.max(box.height, 1) * ratio));
})();

// Saved progress is read from IndexedDB while the wasm compiles, not after: the game's main
// waits for it (a run dependency). A read that fails is tried again a moment later: a game
// started without its progress would copy an empty one over it at its first save.
Module.preInit = function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('stilts-load');
  var tries = 0;
  (function load() {
    FS.syncfs(true, function (err) {
      if (err && ++tries < 3) {
        console.warn('stilts: reading saved progress from IndexedDB again:', String(err));
        setTimeout(load, 200);
        return;
      }
      if (err) console.error('stilts: saved progress not loaded from IndexedDB:', String(err));
      Module.stiltsStartUp.savedProgress = performance.now();
      removeRunDependency('stilts-load');
    });
  })();
};

// ?autoplay&seed=7&verbose → --autoplay --seed 7 --verbose
Module.arguments = Module.arguments || [];
(function () {
  var q = new URLSearchParams(location.search);
  q.forEach(function (value, key) {
    Module.arguments.push('--' + key);
    if (value !== '') Module.arguments.push(value);
  });
})();

// One copy to IndexedDB at a time; a request made meanwhile runs once the running one ends, so
// the last write is always copied.
(function () {
  var running = false, again = false;
  Module.stiltsSyncs = { started: 0, done: 0, failed: 0, lastMs: 0 };
  Module.stiltsSync = function () {
    if (running) { again = true; return; }
    running = true;
    Module.stiltsSyncs.started++;
    var t0 = performance.now();
    FS.syncfs(false, function (err) {
      running = false;
      Module.stiltsSyncs.lastMs = performance.now() - t0;
      if (err) { Module.stiltsSyncs.failed++; console.error('stilts: saving progress failed:', err); }
      else Module.stiltsSyncs.done++;
      if (again) { again = false; Module.stiltsSync(); }
    });
  };
  // A phone may kill a tab it has hidden: copy out what is left while it still can.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module.calledRun) Module.stiltsSync();
  });
})();
