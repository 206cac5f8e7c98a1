// Runs inside the game's script before main(). The settings folder (--data-dir /data, set
// by the page) is the browser's IndexedDB: loaded before the game starts, written back
// after each write the game makes (DataFolder::Persist).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('data-folder');
  FS.syncfs(true, function (error) {
    // Private browsing may have no IndexedDB: the settings then last for this visit only.
    if (error) console.warn('tumble: the saved settings could not be read: ' + error);
    removeRunDependency('data-folder');
  });
});

(function () {
  var writing = false;
  var again = false;
  // One write-back at a time; writes made meanwhile go in one more pass.
  Module['persistDataFolder'] = function () {
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function (error) {
      writing = false;
      if (error) console.warn('tumble: the settings could not be saved: ' + error);
      if (again) {
        again = false;
        Module['persistDataFolder']();
      }
    });
  };
  // For tests: true while a write-back is under way.
  Module['persistingDataFolder'] = function () { return writing || again; };
})();
