// The score store: the files the game writes in its directory ("snarl.dat"), kept in the
// browser's IndexedDB, one database per copy of the page (its folder on the site names
// it). Before the game starts the kept files are put in its directory; whenever the game
// has written one, it is kept again. Each is also written at once to localStorage, which
// is synchronous: a tab closed while IndexedDB is still writing keeps it there, and the
// next load takes whichever copy is newer.
//
// Without IndexedDB, or when the browser refuses it (site data blocked), the game plays
// all the same and its files last as long as the page; the panel says, once, that the
// scores will not be kept. Every tab of the page shares the store under a lock (below).
//
// A page that is closing gets no time after its pagehide: from then on the store waits
// for nothing. The lock and the IndexedDB copy are let go, the other tabs' latest files
// come from localStorage, and the game's save ends with its files in localStorage, all
// before the pagehide is over (page.js runs the rest of the game there).
//
// A name being typed into the table is kept apart from the table, under this tab's own
// key (entryKey), as the page goes to the background (a phone may end a hidden tab with
// no pagehide) and as it closes: a tab that closes writes no table over the one another
// tab saved in the same instant, only its entry. While the tab lives it holds a lock of
// its own; an entry whose tab is gone is put into the table, where the game's ordering
// puts it, when the page next opens. The entry a tab keeps as it closes says so: its tab
// is gone whatever its lock says, for the browser lets go of a closed tab's locks only
// once it has torn the page down, which on a slow machine is long after the page's last
// moment, and the next start would have left the entry out. The tab's own entry goes
// once the game has saved it into the table, so that the finished name replaces the one
// kept so far.
'use strict';

var Store = {
  files: ['snarl.dat'],
  db: null,
  kept: false, // the files are kept beyond this page
  reason: '',
  stamps: {}, // what was last kept of each file: its node and its time
  savedAt: {}, // the time of each file's copy in the game's directory (Date.now)
  errors: 0,
  leaving: false, // the page is closing: nothing is waited for

  // This copy's name: the folder it is served from, so that two copies on one site keep
  // tables of their own.
  name: function () {
    var path = location.pathname.replace(/[^/]*$/, '');
    var folder = path.replace(/^\/+|\/+$/g, '').replace(/[^A-Za-z0-9_.-]+/g, '-');
    return 'snarlwyrm' + (folder ? '-' + folder : '');
  },

  journalKey: function (file) {
    return Store.name() + '/' + file;
  },

  // ---- the entry being made, kept apart ------------------------------------------------
  tab: Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10),
  entryPrefix: function () {
    return Store.name() + '/snarl.dat/entry/';
  },
  entryKey: function () {
    return Store.entryPrefix() + Store.tab;
  },
  tabLock: function (tab) {
    return Store.name() + '-tab-' + tab;
  },
  // The entry the game is making now (its 19 bytes, see program.cpp), or null.
  entryNow: function () {
    if (!Page.ready || !Module._snarl_entry_so_far) return null;
    var ptr = Module._snarl_entry_so_far();
    return ptr ? HEAPU8.slice(ptr, ptr + 19) : null;
  },
  // Keeps the entry being made under this tab's key (localStorage, and IndexedDB, whose
  // copy reaches the disk sooner), marked as left by a closed tab once the page is
  // closing: true when there was one.
  keepEntry: function () {
    var entry = Store.entryNow();
    if (!entry || !Store.kept) return false;
    var record = { saved: Date.now(), data: btoa(String.fromCharCode.apply(null, entry)) };
    if (Store.leaving) record.closed = true;
    try {
      localStorage.setItem(Store.entryKey(), JSON.stringify(record));
    } catch (error) {
      console.warn('snarlwyrm: the name being typed could not be kept (' + error.name + ')');
    }
    try {
      var tx = Store.db.transaction('files', 'readwrite');
      tx.objectStore('files').put(record, 'entry/' + Store.tab);
      tx.onerror = tx.onabort = function (event) {
        if (event && event.preventDefault) event.preventDefault();
      };
    } catch (error) {
      // localStorage alone keeps it
    }
    return true;
  },
  // The game has saved its entry into the table: the copy kept apart goes.
  dropEntry: function () {
    try {
      localStorage.removeItem(Store.entryKey());
    } catch (error) {
      // none kept there
    }
    try {
      Store.db.transaction('files', 'readwrite').objectStore('files').delete('entry/' + Store.tab);
    } catch (error) {
      // none kept there
    }
  },
  // The table's bytes with an entry's (19 bytes) put in at its place, as the game puts
  // in a new one (records/high_scores.cpp): after every entry of as many points or more,
  // the entries below it moved down with their name and date padded on the left, the
  // last one dropped. Unchanged when twenty better games are there.
  withEntry: function (table, entry) {
    var t = new Uint8Array(380);
    t.set(table.subarray(0, 380));
    var d = new DataView(t.buffer);
    var points = new DataView(entry.buffer, entry.byteOffset).getUint32(0, true);
    var place = 0;
    while (place < 20 && d.getUint32(80 + 4 * place, true) >= points) ++place;
    if (place === 20) return t;
    var padded = function (from, to, size) {
      var text = [];
      for (var i = 0; i < size - 1 && t[from + i]; ++i) text.push(t[from + i]);
      while (text.length < size - 1) text.unshift(32);
      text.push(0);
      t.set(text, to);
    };
    for (var k = 19; k > place; --k) {
      padded(4 * (k - 1), 4 * k, 4);
      d.setUint32(80 + 4 * k, d.getUint32(80 + 4 * (k - 1), true), true);
      d.setInt16(160 + 2 * k, d.getInt16(160 + 2 * (k - 1), true), true);
      padded(200 + 9 * (k - 1), 200 + 9 * k, 9);
    }
    d.setUint32(80 + 4 * place, points, true);
    t.set(entry.subarray(4, 6), 160 + 2 * place);
    t.set(entry.subarray(6, 10), 4 * place);
    t.set(entry.subarray(10, 19), 200 + 9 * place);
    return t;
  },
  // Entries kept apart by tabs that are gone (kept as the tab closed, or none holds its
  // lock), from localStorage and IndexedDB: { tab: { saved, bytes, closed } }.
  leftEntries: function (db, callback) {
    var found = {};
    var take = function (key, record) {
      var tab = key.slice(key.lastIndexOf('/') + 1);
      if (tab === Store.tab || !record || typeof record.data !== 'string') return;
      try {
        var raw = atob(record.data);
        if (raw.length !== 19) return;
        var bytes = new Uint8Array(19);
        for (var i = 0; i < 19; ++i) bytes[i] = raw.charCodeAt(i);
        if (!found[tab] || record.saved > found[tab].saved) {
          found[tab] = { saved: record.saved, bytes: bytes, closed: record.closed === true };
        }
      } catch (error) {
        // not an entry of ours
      }
    };
    try {
      var prefix = Store.entryPrefix();
      for (var i = 0; i < localStorage.length; ++i) {
        var key = localStorage.key(i);
        if (key && key.indexOf(prefix) === 0) take(key, JSON.parse(localStorage.getItem(key)));
      }
    } catch (error) {
      // no localStorage
    }
    var held = function (names) {
      Object.keys(found).forEach(function (tab) {
        if (!found[tab].closed && names.indexOf(Store.tabLock(tab)) >= 0) delete found[tab];
      });
      callback(found);
    };
    var living = function () {
      if (!navigator.locks || !navigator.locks.query) return held([]);
      navigator.locks.query().then(function (state) {
        held((state.held || []).map(function (l) { return l.name; }));
      }, function () { held([]); });
    };
    try {
      var tx = db.transaction('files', 'readonly');
      var cursor = tx.objectStore('files').openCursor(IDBKeyRange.bound('entry/', 'entry/\uffff'));
      cursor.onsuccess = function () {
        var c = cursor.result;
        if (!c) return;
        take(String(c.key), c.value);
        c.continue();
      };
      tx.oncomplete = living;
      tx.onerror = tx.onabort = function (event) {
        if (event && event.preventDefault) event.preventDefault();
        living();
      };
    } catch (error) {
      living();
    }
  },
  // At the page's start, under the scores' lock alone: the entries of tabs that are gone
  // put into the table kept, and then no longer kept apart.
  takeInLeft: function (db, done) {
    var work = function (finished) {
      Store.leftEntries(db, function (left) {
        var tabs = Object.keys(left);
        if (!tabs.length) return finished();
        Store.read(db, function (records) {
          var kept = Store.newer(records['snarl.dat'], Store.journal('snarl.dat'));
          if (!kept || kept.bytes.length < 380) return finished(); // the game makes its table first
          var table = kept.bytes;
          tabs.sort(function (a, b) { return left[a].saved - left[b].saved; });
          tabs.forEach(function (tab) { table = Store.withEntry(table, left[tab].bytes); });
          Store.db = db;
          Store.keep('snarl.dat', table, function () {
            var tx = db.transaction('files', 'readwrite');
            tabs.forEach(function (tab) {
              try { localStorage.removeItem(Store.entryPrefix() + tab); } catch (error) { /* gone */ }
              tx.objectStore('files').delete('entry/' + tab);
            });
            tx.oncomplete = tx.onerror = tx.onabort = function (event) {
              if (event && event.preventDefault) event.preventDefault();
              finished();
            };
          });
        });
      });
    };
    if (!navigator.locks) return work(done);
    navigator.locks.request(Store.lockName(), function () {
      return new Promise(function (letGo) { work(letGo); });
    }).then(done, function (error) {
      console.warn('snarlwyrm: the scores are not locked (' + error + ')');
      work(done);
    });
  },

  // Opens the database and puts the kept files in the game's directory; the game waits.
  open: function () {
    addRunDependency('snarlwyrm-store');
    var done = function (db, reason) {
      Store.db = db;
      Store.kept = !!db;
      Store.reason = reason || '';
      if (!db) console.info('snarlwyrm: ' + reason);
      if (!db && typeof Panel !== 'undefined') Panel.storeMissing(reason);
      removeRunDependency('snarlwyrm-store');
    };
    var request;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        done(null, 'this browser has no storage for pages (IndexedDB)');
        return;
      }
      request = indexedDB.open(Store.name(), 1);
    } catch (error) {
      done(null, 'the browser refused the storage (' + error.name + ')');
      return;
    }
    request.onupgradeneeded = function () {
      request.result.createObjectStore('files');
    };
    request.onerror = function (event) {
      if (event && event.preventDefault) event.preventDefault();
      var error = request.error;
      done(null, 'the browser refused the storage (' + (error ? error.name : 'error') + ')');
    };
    request.onblocked = function () {
      done(null, 'the storage is held by another copy of the page');
    };
    request.onsuccess = function () {
      var db = request.result;
      // This tab's lock, held as long as it lives: its entry kept apart is its own.
      try {
        navigator.locks.request(Store.tabLock(Store.tab), function () { return new Promise(function () {}); })
          .catch(function () {});
      } catch (error) {
        // no locks: an entry kept apart is taken in by the next start
      }
      Store.takeInLeft(db, function () { Store.read(db, function (records) {
        Store.files.forEach(function (file) {
          var kept = Store.newer(records[file], Store.journal(file));
          if (kept) Store.put(file, kept);
          Store.remember(file);
        });
        done(db);
      }); });
    };
  },

  // Every kept file's record ({ saved: ms, bytes }) from the database.
  read: function (db, callback) {
    var records = {};
    try {
      var tx = db.transaction('files', 'readonly');
      var files = tx.objectStore('files');
      Store.files.forEach(function (file) {
        var get = files.get(file);
        get.onsuccess = function () {
          if (get.result && get.result.bytes) records[file] = get.result;
        };
      });
      tx.oncomplete = function () { callback(records); };
      tx.onerror = tx.onabort = function (event) {
        if (event && event.preventDefault) event.preventDefault();
        callback(records);
      };
    } catch (error) {
      callback(records);
    }
  },

  newer: function (a, b) {
    if (!a) return b;
    if (!b) return a;
    return b.saved > a.saved ? b : a;
  },

  journal: function (file) {
    try {
      var text = localStorage.getItem(Store.journalKey(file));
      if (!text) return null;
      var record = JSON.parse(text);
      var raw = atob(record.data);
      var bytes = new Uint8Array(raw.length);
      for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
      return { saved: record.saved, bytes: bytes };
    } catch (error) {
      return null; // none, or the browser refuses localStorage too
    }
  },

  // The file's node and time now: a file written again, or put in place anew, differs.
  stamp: function (file) {
    try {
      var node = FS.lookupPath(GAME_DIR + '/' + file).node;
      return { node: node, time: node.timestamp, size: node.usedBytes };
    } catch (error) {
      return null;
    }
  },
  remember: function (file) {
    Store.stamps[file] = Store.stamp(file);
  },
  // A kept copy ({ saved, bytes }) into the game's directory.
  put: function (file, kept) {
    FS.writeFile(GAME_DIR + '/' + file, kept.bytes);
    Store.savedAt[file] = kept.saved;
  },

  // Between the game's steps: keeps whatever file the game has written since.
  check: function () {
    if (!Store.kept || Store.leaving) return; // a closing page's saves keep their own
    for (var i = 0; i < Store.files.length; ++i) {
      var file = Store.files[i];
      var now = Store.stamp(file), last = Store.stamps[file];
      if (!now) continue;
      if (last && now.node === last.node && now.time === last.time && now.size === last.size) continue;
      Store.stamps[file] = now;
      Store.keep(file, FS.readFile(GAME_DIR + '/' + file));
    }
  },

  // Keeps `bytes` as `file`; `done` once IndexedDB has committed it (or failed).
  keep: function (file, bytes, done) {
    done = done || function () {};
    // Closing with an entry made: the entry alone, under this tab's key, so that a table
    // another tab saves in this same instant is not written over (the next start puts it in).
    if (Store.leaving && file === 'snarl.dat' && Store.keepEntry()) {
      done('');
      return '';
    }
    var record = { saved: Date.now(), bytes: bytes };
    Store.savedAt[file] = record.saved;
    var dropping = Store.saving && file === 'snarl.dat';
    var journalRefused = 'the browser has no localStorage for the page';
    try {
      var text = '';
      for (var i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      localStorage.setItem(Store.journalKey(file), JSON.stringify({ saved: record.saved, data: btoa(text) }));
      journalRefused = '';
      if (dropping) localStorage.removeItem(Store.entryKey());
    } catch (error) {
      // No localStorage, or it is full: IndexedDB alone keeps it.
      journalRefused = Store.refusal(error);
    }
    // Neither copy: why, in the system's words.
    var failed = function (error) {
      Store.errors++;
      console.warn('snarlwyrm: ' + file + ' could not be kept in IndexedDB (' + (error ? error.name : 'aborted') + ')');
      done(journalRefused && Store.refusal(error));
    };
    try {
      var tx = Store.db.transaction('files', 'readwrite');
      tx.objectStore('files').put(record, file);
      if (dropping) tx.objectStore('files').delete('entry/' + Store.tab);
      tx.oncomplete = function () {
        if (dropping && journalRefused) Store.dropEntry();
        done('');
      };
      tx.onerror = tx.onabort = function (event) {
        if (event && event.preventDefault) event.preventDefault();
        failed(tx.error);
      };
    } catch (error) {
      failed(error);
    }
    return journalRefused;
  },
  // The words for a storage's refusal.
  refusal: function (error) {
    var name = error && error.name ? error.name : 'aborted';
    return name === 'QuotaExceededError' ? 'The browser\'s storage for the page is full (' + name + ')'
      : 'The browser did not keep it (' + name + ')';
  },

  // ---- every tab of the page shares the store ----------------------------------------
  // While the game reads or saves its table it holds the browser's lock on the scores
  // (Web Locks), shared to read and alone to save: holding it brings in the files as the
  // store has them now, and letting it go after a save keeps this tab's files at once, so
  // that a save in one tab puts its entry into the table as the others left it.
  release: null,
  lockName: function () {
    return Store.name() + '-scores';
  },
  bringIn: function (done) {
    if (!Store.kept) return done();
    Store.read(Store.db, function (records) {
      if (Store.leaving) return; // brought in from localStorage meanwhile
      Store.files.forEach(function (file) {
        var kept = Store.newer(records[file], Store.journal(file));
        if (kept) {
          Store.put(file, kept);
          Store.remember(file);
        }
      });
      done();
    });
  },
  // The same at once, from localStorage alone (the page is closing): what another tab
  // kept after this one's copy was brought in.
  bringInNow: function () {
    if (!Store.kept) return;
    Store.files.forEach(function (file) {
      var kept = Store.journal(file);
      if (kept && kept.saved > (Store.savedAt[file] || 0)) {
        Store.put(file, kept);
        Store.remember(file);
      }
    });
  },
  // Keeps every file of the game's; `done` with '' once all are kept, or the reason one
  // was not. Returns what localStorage said at once (the page that is closing hears no
  // more).
  putOut: function (done) {
    var left = 1, why = '', now = '';
    var one = function (reason) {
      if (reason && !why) why = reason;
      if (--left === 0) done(why);
    };
    if (Store.kept) {
      Store.files.forEach(function (file) {
        if (!FS.analyzePath(GAME_DIR + '/' + file).exists) return;
        ++left;
        Store.remember(file);
        now = Store.keep(file, FS.readFile(GAME_DIR + '/' + file), one) || now;
      });
    }
    one('');
    return now;
  },
};

// The game's waits for the lock and for its save: what the page's close ends at once.
Store.holding = null;
Store.releasing = null;

// The game's hold on the scores (host.cpp): '' once it is held with the other tabs' files
// brought in, or the reason it is not: another tab held them for longer than `waitMs`,
// as long as the window waits for another game's lock on the file.
Page.holdStore = function (exclusive, waitMs) {
  Store.exclusive = exclusive;
  if (Store.leaving) {
    Store.bringInNow();
    return Promise.resolve('');
  }
  return new Promise(function (held) {
    var settled = false, timer = 0;
    var give = function (why) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      Store.holding = null;
      held(why || '');
    };
    Store.holding = give;
    if (!navigator.locks) return Store.bringIn(give);
    var abort = typeof AbortController !== 'undefined' ? new AbortController() : null;
    if (waitMs > 0) {
      timer = setTimeout(function () {
        if (abort) abort.abort();
        console.warn('snarlwyrm: the scores were held by another tab for too long');
        give('Held by another tab of the game for too long');
      }, waitMs);
    }
    var options = { mode: exclusive ? 'exclusive' : 'shared' };
    if (abort) options.signal = abort.signal;
    navigator.locks.request(Store.lockName(), options, function () {
      if (settled) return undefined; // the page closed, or gave up, meanwhile: let go at once
      return new Promise(function (letGo) {
        Store.release = letGo;
        Store.bringIn(give);
      });
    }).catch(function (error) {
      if (settled) return; // given up already
      console.warn('snarlwyrm: the scores are not locked (' + error + ')');
      Store.bringIn(give);
    });
  });
};

// The game lets go of the scores: '' once its files are kept, or the reason they were not.
Page.releaseStore = function () {
  return new Promise(function (done) {
    var finished = false;
    var finish = function (why) {
      if (finished) return;
      finished = true;
      Store.releasing = null;
      var letGo = Store.release;
      Store.release = null;
      if (letGo) letGo();
      // A save: the recording kept is brought up to it, once the game is asleep again.
      if (Store.exclusive && !Store.leaving && Page.tableSaved) setTimeout(Page.tableSaved, 0);
      done(why || '');
    };
    Store.releasing = finish;
    // A save: the entry it put into the table is kept apart no longer, in the same writes.
    Store.saving = Store.exclusive && !Store.leaving;
    var now = Store.putOut(finish); // localStorage has the files when this returns
    Store.saving = false;
    if (Store.leaving) finish(now);
  });
};

// The page is closing (page.js, in its pagehide): the game's waits on the store end now.
Store.leave = function () {
  Store.leaving = true;
  if (Store.holding) {
    Store.bringInNow();
    Store.holding();
  }
  if (Store.releasing) Store.releasing('');
};

(function () {
  Module.preRun = (Module.preRun || []).concat([Store.open]);
  // A phone may end a hidden tab without a pagehide: the name typed so far is kept.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden && !Store.leaving) Store.keepEntry();
  });
  Page.watchers.push(Store.check);
})();
