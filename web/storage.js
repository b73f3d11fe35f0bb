// The game's data folder (/data: the preference store and the analytics
// outbox) kept in the browser's IndexedDB.
//
// Before main() runs, /data is filled from IndexedDB; the game starts only
// once that is done (or has failed). After every write the C++ side calls
// Module.inkfistPersist(), which copies /data back. Copies never overlap: a
// write during a copy asks for one more copy when it ends. When storage is
// refused (a private window, no IndexedDB, a quota), a warning is logged
// and the game plays on with its data in memory.
(function () {
  var warn = function (t) { (Module.printErr || console.warn)('warning: ' + t); };
  var state = { enabled: false, busy: false, again: false, waiters: [] };

  function settle() {
    if (state.busy || state.again) return;
    var w = state.waiters;
    state.waiters = [];
    w.forEach(function (f) { f(); });
  }

  function flush() {
    if (!state.enabled) return settle();
    if (state.busy) { state.again = true; return; }
    state.busy = true;
    state.again = false;
    FS.syncfs(false, function (err) {
      state.busy = false;
      if (err) {
        state.enabled = false;
        state.again = false;
        warn('progress could not be stored in this browser (' + err + '); it is kept for this visit only');
      }
      if (state.again) flush(); else settle();
    });
  }

  Module.inkfistPersist = flush;
  // Resolves once every write so far is in IndexedDB (or storage is off).
  Module.inkfistStored = function () {
    return new Promise(function (resolve) { state.waiters.push(resolve); settle(); });
  };
  Module.inkfistStorageEnabled = function () { return state.enabled; };

  Module.preRun = Module.preRun || [];
  if (typeof Module.preRun === 'function') Module.preRun = [Module.preRun];
  Module.preRun.push(function () {
    FS.mkdir('/data');
    var idb = null;
    try { idb = typeof indexedDB !== 'undefined' ? indexedDB : null; } catch (e) { idb = null; }
    if (!idb) {
      warn('this browser offers no storage; progress is kept for this visit only');
      return;
    }
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('inkfist-data');
    var done = false;
    var finish = function (ok, why) {
      if (done) return;
      done = true;
      state.enabled = ok;
      if (!ok) warn('stored progress could not be read (' + why + '); progress is kept for this visit only');
      removeRunDependency('inkfist-data');
    };
    // A browser that never answers must not keep the game from starting.
    var timer = setTimeout(function () { finish(false, 'no answer from storage'); }, 5000);
    try {
      FS.syncfs(true, function (err) {
        clearTimeout(timer);
        finish(!err, err);
      });
    } catch (e) {
      clearTimeout(timer);
      finish(false, e);
    }
  });
})();
