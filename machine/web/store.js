// The scores' store, shared by every tab of the page: while one tab reads or saves the
// table, it holds the browser's lock on it (the Web Locks API), shared to read and alone
// to save, so that a save in one tab puts its entry into the table as the others left
// it. Holding it brings in the table as the store has it now; letting it go after a save
// stores this tab's table at once. Runs before the game's module (a --pre-js), after
// page.js.
'use strict';

(function () {
  var TABLE = GAME_DIR + '/snarl.dat';
  var LOCK = 'snarlwyrm-scores';
  var release = null; // lets the lock go

  // Runs `use` on the store in a transaction; `done` once that has been committed, so
  // that the next tab to hold the lock reads what this one wrote. Tried even where the
  // page's first reading of the store failed (another tab writing it at that moment
  // can make it fail): under the lock the table is read whole.
  function withStore(mode, use, done) {
    if (typeof indexedDB === 'undefined') return done();
    var failure = null;
    try {
      IDBFS.getDB(GAME_DIR, opened);
    } catch (e) {
      done(e);
    }
    function opened(error, db) {
      if (error) return done(error);
      try {
        var tx = db.transaction([IDBFS.DB_STORE_NAME], mode);
        tx.oncomplete = function () { done(failure); };
        tx.onabort = function () { done(failure || tx.error); };
        use(tx.objectStore(IDBFS.DB_STORE_NAME), function (e) { failure = e || null; });
      } catch (e) {
        done(e);
      }
    }
  }

  function warned(what, done) {
    return function (error) {
      if (error) console.warn('snarlwyrm: the scores could not be ' + what + ' (' + error + ')');
      done();
    };
  }

  // The table as the store has it, in the game's directory.
  function readTable(done) {
    var stored = null;
    withStore('readonly', function (store, finished) {
      var request = store.get(TABLE);
      request.onsuccess = function () {
        stored = request.result;
        finished();
      };
      request.onerror = function () { finished(request.error); };
    }, function (error) {
      if (error || !stored || !stored.contents) return warned('read', done)(error);
      IDBFS.storeLocalEntry(TABLE, stored, warned('read', done));
    });
  }

  // This tab's table into the store.
  function storeTable(done) {
    if (!FS.analyzePath(TABLE).exists) return done();
    IDBFS.loadLocalEntry(TABLE, function (error, entry) {
      if (error) return warned('stored', done)(error);
      withStore('readwrite', function (store, finished) {
        IDBFS.storeRemoteEntry(store, TABLE, entry, finished);
      }, warned('stored', done));
    });
  }

  Page.holdStore = function (exclusive) {
    return new Promise(function (held) {
      if (!navigator.locks) return readTable(held);
      navigator.locks.request(LOCK, { mode: exclusive ? 'exclusive' : 'shared' }, function () {
        return new Promise(function (letGo) {
          release = letGo;
          readTable(held);
        });
      }).catch(function (error) {
        console.warn('snarlwyrm: the scores are not locked (' + error + ')');
        readTable(held);
      });
    });
  };

  Page.releaseStore = function () {
    return new Promise(function (done) {
      storeTable(function () {
        var letGo = release;
        release = null;
        if (letGo) letGo();
        done();
      });
    });
  };
})();
