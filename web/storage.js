// The game's data folder (/data: the preference store and the analytics
// outbox) kept in the browser's IndexedDB.
//
// Before main() runs, /data is filled from IndexedDB; the game starts only
// once that is done (or has failed). After every write the C++ side calls
// Module.inkfistPersist(), which copies /data back. Copies never overlap: a
// write during a copy asks for one more copy when it ends. When storage is
// refused (a private window, no IndexedDB, a quota), a warning is logged
// and the game plays on with its data in memory.
//
// The store is checked before it is read, and again whenever a copy into it
// fails: a damaged record (another program's, a browser's fault) is
// repaired when its file can still be read and dropped otherwise, with one
// warning naming each, so one bad record never stops progress being kept.
(function () {
  var warn = function (t) { (Module.printErr || console.warn)('warning: ' + t); };
  var state = { enabled: false, busy: false, again: false, waiters: [] };
  var kRoot = '/data';
  var kStore = 'FILE_DATA';  // the object store IDBFS keeps its records in
  var kFileMode = 0o100666;  // a regular file, rw-rw-rw-
  var kFolderMode = 0o40777;  // a folder, rwxrwxrwx

  function tag(x) { return Object.prototype.toString.call(x); }
  function isDate(x) { return tag(x) === '[object Date]' && isFinite(x.getTime()); }

  // What one stored record should be: `record` is the sound form (absent
  // when nothing of it can be used), `why` what was wrong ('' when sound).
  // IDBFS writes { timestamp: Date, mode, contents } for a file, contents
  // being whatever byte array the file system held (Uint8Array, or Int8Array
  // for a file the game wrote), and { timestamp, mode } for a folder, keyed
  // by the absolute path.
  function inspect(key, value) {
    if (typeof key !== 'string' || key.indexOf(kRoot + '/') !== 0 || PATH.normalize(key) !== key)
      return { why: 'not a path in the data folder' };
    if (value === null || typeof value !== 'object' || Array.isArray(value))
      return { why: 'not a file or folder record' };
    var bytes = ArrayBuffer.isView(value.contents) && value.contents.BYTES_PER_ELEMENT === 1;
    var mode = typeof value.mode === 'number' ? value.mode : 0;
    if (!bytes && !FS.isDir(mode)) return { why: 'neither file contents nor a folder' };
    var why = [];
    var record = { timestamp: value.timestamp, mode: mode };
    if (bytes) {
      record.contents = value.contents;
      // The game must be able to read and replace its own files.
      if (!FS.isFile(mode)) record.mode = kFileMode;
      else if ((mode & 0o600) !== 0o600) record.mode = mode | 0o600;
    } else if ((mode & 0o700) !== 0o700) {
      record.mode = mode | 0o700;
    }
    if (record.mode !== value.mode)
      why.push(typeof value.mode === 'number' ? 'unusable mode ' + value.mode.toString(8) : 'no mode');
    if (!isDate(value.timestamp)) {
      record.timestamp = new Date();
      why.push('timestamp is not a date');
    }
    return { record: record, why: why.join(', ') };
  }

  function shown(key) {
    var s = String(key);
    return s.length > 80 ? s.slice(0, 80) + '...' : s;
  }

  // Makes every record in the store sound, in one transaction; calls back
  // with an error only when the store cannot be opened or written.
  function scrub(callback) {
    IDBFS.getDB(kRoot, function (err, db) {
      if (err) return callback(err);
      var notes = [];
      var kept = {};  // path -> whether it is a folder
      var tx;
      try {
        tx = db.transaction([kStore], 'readwrite');
      } catch (e) {
        return callback(e);
      }
      var store = tx.objectStore(kStore);
      var answered = false;
      var answer = function (e) {
        if (answered) return;
        answered = true;
        callback(e);
      };
      tx.oncomplete = function () {
        if (notes.length) {
          var more = notes.length > 5 ? ', and ' + (notes.length - 5) + ' more' : '';
          warn('the stored data folder had damaged records, repaired or dropped so saving goes on: ' +
               notes.slice(0, 5).join('; ') + more);
        }
        answer(null);
      };
      // A failed request (or a throw below) aborts the whole transaction.
      tx.onabort = function () { answer(tx.error || new Error('the store was not written')); };
      store.openCursor().onsuccess = function (e) {
        var cursor = e.target.result;
        if (cursor) {
          var r = inspect(cursor.key, cursor.value);
          if (!r.record) {
            notes.push(shown(cursor.key) + ' (' + r.why + '; dropped)');
            cursor.delete();
          } else {
            kept[cursor.key] = FS.isDir(r.record.mode);
            if (r.why) {
              notes.push(shown(cursor.key) + ' (' + r.why + '; ' + (r.record.contents ? 'contents kept' : 'folder kept') + ')');
              cursor.update(r.record);
            }
          }
          cursor.continue();
          return;
        }
        // Every file needs its folders: a missing (or dropped) one is stored
        // anew, and anything under a file can never be read back.
        Object.keys(kept).sort().forEach(function (path) {
          var missing = [];
          for (var up = PATH.dirname(path); up !== kRoot && kept[up] !== true; up = PATH.dirname(up)) {
            if (kept[up] === false) {
              notes.push(shown(path) + ' (inside the file ' + shown(up) + '; dropped)');
              delete kept[path];
              store.delete(path);
              return;
            }
            missing.push(up);
          }
          missing.forEach(function (folder) {
            kept[folder] = true;
            notes.push(shown(folder) + ' (folder missing; stored anew)');
            store.put({ timestamp: new Date(), mode: kFolderMode }, folder);
          });
        });
      };
    });
  }

  // IDBFS throws from inside an IndexedDB event when a stored timestamp is
  // not a date; turned into an error, the copy answers instead of hanging.
  function guardIdbfs() {
    var reconcile = IDBFS.reconcile;
    IDBFS.reconcile = function (src, dst, callback) {
      var answered = false;
      var once = function (err) {
        if (answered) return;
        answered = true;
        callback(err);
      };
      try {
        reconcile(src, dst, once);
      } catch (e) {
        if (answered) throw e;
        once(e);
      }
    };
  }

  function settle() {
    if (state.busy || state.again) return;
    var w = state.waiters;
    state.waiters = [];
    w.forEach(function (f) { f(); });
  }

  // One copy of /data into the store; a copy that fails is tried once more
  // after the store has been made sound.
  function copyOut(mayRetry, callback) {
    FS.syncfs(false, function (err) {
      if (!err || !mayRetry) return callback(err);
      scrub(function (e) {
        if (e) callback(e); else copyOut(false, callback);
      });
    });
  }

  function flush() {
    if (!state.enabled) return settle();
    if (state.busy) { state.again = true; return; }
    state.busy = true;
    state.again = false;
    copyOut(true, function (err) {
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
    FS.mkdir(kRoot);
    var idb = null;
    try { idb = typeof indexedDB !== 'undefined' ? indexedDB : null; } catch (e) { idb = null; }
    if (!idb) {
      warn('this browser offers no storage; progress is kept for this visit only');
      return;
    }
    guardIdbfs();
    FS.mount(IDBFS, {}, kRoot);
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
    var answer = function (err) {
      clearTimeout(timer);
      finish(!err, err);
    };
    scrub(function (err) {
      if (err) return answer(err);
      try {
        FS.syncfs(true, answer);
      } catch (e) {
        answer(e);
      }
    });
  });
})();
