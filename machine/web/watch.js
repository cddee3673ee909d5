// Watching a recording in the page (machine/web/watch.cpp plays it): a recording dropped
// on the page or opened with "Watch a recording", or one on the same site named in the
// address (?watch=recordings/best.rec). While it plays: buttons below the picture (pause,
// speed, ten seconds back and ahead, end), a bar for the time, and the window's keys
// (Space, + and -, Left and Right, Esc). Going back starts the page afresh at the moment
// asked for (?watch...&at=CYCLES), since only a game that has not run yet is as it was at
// the start: a dropped recording waits in the page's IndexedDB meanwhile. A recording is
// at most the format's 64 MiB, dropped or fetched; a fetch is read with that bound as it
// arrives, must end on this site (a redirect elsewhere is refused), and is given up, with
// a message, when the server sends nothing for a while or far too little. Runs after
// page.js (a --pre-js), in its scope.
'use strict';

var Watch = {
  cyclesPerSecond: 1193182,
  skipCycles: 10 * 1193182,
  // The format's bound on a recording (machine/core/recording.h).
  largest: 64 * 1024 * 1024,
  // A fetch is given up after this long without a byte, or when after slowAfterMs it has
  // come at fewer bytes a second than this (window.snarlwyrmWatchLimits, set before the
  // page loads, changes them: the tests do).
  limits: { stallMs: 15000, slowAfterMs: 20000, leastBytesPerSecond: 4096 },
  // Where a dropped recording waits while the page starts afresh.
  database: 'snarlwyrm-watch',
  droppedKey: 'dropped',
  params: new URLSearchParams(location.search),
  bar: null,
  shownAt: 0,

  watching: function () {
    return Watch.params.has('watch');
  },
  // The page afresh: watching the same recording from `at` cycles.
  restart: function (at, speed, paused) {
    var p = new URLSearchParams();
    p.set('watch', Watch.params.get('watch') || '');
    p.set('at', String(Math.max(0, Math.floor(at))));
    p.set('speed', String(speed));
    if (paused) p.set('paused', '1');
    if (Watch.params.has('frame-hashes')) p.set('frame-hashes', '');
    location.replace(location.pathname + '?' + p.toString());
  },
  // The database of the dropped recording: one store, one entry.
  openDatabase: function () {
    return new Promise(function (resolve, reject) {
      var request = indexedDB.open(Watch.database, 1);
      request.onupgradeneeded = function () { request.result.createObjectStore('recordings'); };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
  },
  keepDropped: function (bytes) {
    return Watch.openDatabase().then(function (db) {
      return new Promise(function (resolve, reject) {
        var t = db.transaction('recordings', 'readwrite');
        t.objectStore('recordings').put(bytes, Watch.droppedKey);
        t.oncomplete = function () { db.close(); resolve(); };
        t.onerror = t.onabort = function () { db.close(); reject(t.error); };
      });
    });
  },
  dropped: function () {
    return Watch.openDatabase().then(function (db) {
      return new Promise(function (resolve, reject) {
        var request = db.transaction('recordings').objectStore('recordings').get(Watch.droppedKey);
        request.onsuccess = function () { db.close(); resolve(request.result || null); };
        request.onerror = function () { db.close(); reject(request.error); };
      });
    });
  },
  // A recording from the player's computer: kept for the page, then watched from the start.
  open: function (file) {
    if (!file) return;
    if (file.size > Watch.largest) {
      Watch.message('This file is larger than a recording may be (' + file.size + ' bytes; at most ' +
        Watch.largest + ').');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      return Watch.keepDropped(buffer);
    }).then(function () {
      Watch.params = new URLSearchParams('watch=');
      Watch.restart(0, 0, false);
    }, function (error) {
      // Full, or no storage at all for the page (its site data blocked).
      Watch.message(error && error.name === 'QuotaExceededError'
        ? 'This recording is too large for the page to keep (' + file.size + ' bytes).'
        : 'The page cannot keep this recording to play it: the browser refuses it the storage (' +
          (error && error.name ? error.name : 'error') + ').');
    });
  },
  message: function (text) {
    var note = document.getElementById('note');
    if (!note) return;
    note.textContent = text;
    note.hidden = false;
  },

  // A recording named in the address, fetched with the bounds above: its bytes, or a
  // rejection saying why it cannot be had.
  fetchRecording: function (href) {
    var limits = Object.assign({}, Watch.limits, window.snarlwyrmWatchLimits || {});
    var controller = new AbortController();
    var started = performance.now(), last = started, received = 0, why = null;
    var watchdog = setInterval(function () {
      var now = performance.now();
      if (now - last > limits.stallMs) {
        why = 'the server sent nothing for ' + Math.round((now - last) / 1000) + ' s';
      } else if (now - started > limits.slowAfterMs &&
                 received / ((now - started) / 1000) < limits.leastBytesPerSecond) {
        why = 'the server sends it too slowly (' + received + ' bytes in ' +
          Math.round((now - started) / 1000) + ' s)';
      }
      if (why) controller.abort();
    }, 100);
    var tooLarge = function (bytes) {
      return new Error('it is larger than a recording may be (' + bytes + ' bytes; at most ' + Watch.largest + ')');
    };
    return fetch(href, { signal: controller.signal, credentials: 'same-origin' }).then(function (response) {
      var ended = new URL(response.url || href);
      if (ended.origin !== location.origin) {
        controller.abort();
        throw new Error('it is sent from ' + ended.origin + ', not from this site');
      }
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      var length = Number(response.headers.get('Content-Length'));
      if (!response.headers.get('Content-Encoding') && length > Watch.largest) throw tooLarge(length);
      var reader = response.body.getReader();
      var chunks = [];
      var pump = function () {
        return reader.read().then(function (part) {
          if (part.done) return;
          received += part.value.length;
          last = performance.now();
          if (received > Watch.largest) {
            reader.cancel();
            throw tooLarge('more than ' + Watch.largest);
          }
          chunks.push(part.value);
          return pump();
        });
      };
      return pump().then(function () {
        var bytes = new Uint8Array(received);
        var at = 0;
        chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
        return bytes;
      });
    }).catch(function (error) {
      throw why ? new Error(why) : error;
    }).finally(function () {
      clearInterval(watchdog);
    });
  },
  // The page could not have the recording: why, instead of playing it.
  failed: function (text) {
    Page.watchBytes = null;
    Page.watchFailed = true;
    Page.errors.push(text); // what the page says when the program has ended
    Watch.message(text);
  },

  // Before the module runs: the recording's bytes, from the address or the page's store.
  load: function () {
    var source = Watch.params.get('watch');
    var at = Number(Watch.params.get('at') || 0);
    Page.watchStart = {
      at: isFinite(at) && at > 0 ? at : 0,
      speed: Math.min(3, Math.max(0, Number(Watch.params.get('speed') || 0) | 0)),
      paused: Watch.params.get('paused') === '1',
    };
    addRunDependency('snarlwyrm-watch');
    var done = function () { removeRunDependency('snarlwyrm-watch'); };
    if (!source) {
      Watch.dropped().then(function (kept) {
        if (kept) Page.watchBytes = new Uint8Array(kept);
        else Watch.failed('There is no recording to watch: drop one on the page.');
      }, function (error) {
        Watch.failed('The page cannot read the recording it kept (' + (error && error.name ? error.name : 'error') + ').');
      }).then(done);
      return;
    }
    var url = new URL(source, location.href);
    if (url.origin !== location.origin) {
      Watch.failed('Only a recording on this site can be watched from the address.');
      done();
      return;
    }
    Watch.fetchRecording(url.href).then(function (bytes) {
      Page.watchBytes = bytes;
    }, function (error) {
      Watch.failed('The recording ' + source + ' cannot be fetched (' + error.message + ').');
    }).then(done);
  },

  // ---- while it plays ----------------------------------------------------------------
  control: function (n) {
    Module._snarl_watch_control(n);
    Page.wake();
  },
  back: function () {
    var now = Module._snarl_watch_now();
    Watch.restart(now - Watch.skipCycles, Module._snarl_watch_speed(), Module._snarl_watch_state() === Names.WatchState.paused);
  },
  seek: function (to) {
    if (to > Module._snarl_watch_now()) {
      Module._snarl_watch_skip_to(to);
      Page.wake();
    } else {
      Watch.restart(to, Module._snarl_watch_speed(), Module._snarl_watch_state() === Names.WatchState.paused);
    }
  },
  keyDown: function (e) {
    var k = e.key;
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (k === ' ') Watch.control(Names.WatchControl.pause);
    else if (k === '+' || k === '=') Watch.control(Names.WatchControl.faster);
    else if (k === '-') Watch.control(Names.WatchControl.slower);
    else if (k === 'ArrowRight') Watch.control(Names.WatchControl.ahead);
    else if (k === 'ArrowLeft') Watch.back();
    else if (k === 'Escape') Watch.control(Names.WatchControl.end);
    else return;
    e.preventDefault();
    e.stopImmediatePropagation(); // the recording plays; the game takes no keys now
  },
  clock: function (cycles) {
    var s = Math.floor(cycles / Watch.cyclesPerSecond);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  },
  update: function () {
    if (!Page.ready || !Watch.bar || Page.ended) return;
    var now = Module._snarl_watch_now(), length = Module._snarl_watch_length();
    var state = Module._snarl_watch_state();
    var b = Watch.bar;
    b.querySelector('#watch-time').textContent = Watch.clock(now) + ' / ' + Watch.clock(length);
    var range = b.querySelector('#watch-bar');
    range.max = String(length);
    if (!Watch.dragging) range.value = String(now);
    b.querySelector('#watch-pause').textContent = state === Names.WatchState.paused ? 'Play' : 'Pause';
    b.querySelector('#watch-speed').textContent = [1, 2, 4, 8][Module._snarl_watch_speed()] + '\u00d7';
    document.title = 'Snarlwyrm - ' + (state === Names.WatchState.stopped ? 'stopped' : state === Names.WatchState.skipping ? 'skipping to ' + Watch.clock(Module._snarl_watch_target())
      : (state === Names.WatchState.paused ? 'paused at ' : 'watching ') + Watch.clock(now));
  },
  // The bar's buttons and its time (shell.html places it beside or below the picture).
  setUpBar: function () {
    var b = document.getElementById('watchbar');
    document.body.classList.add('watching');
    Watch.bar = b;
    var again = document.getElementById('again');
    if (again) again.textContent = 'Watch again';
    var on = function (id, f) { b.querySelector(id).addEventListener('click', f); };
    on('#watch-back', Watch.back);
    on('#watch-pause', function () { Watch.control(Names.WatchControl.pause); });
    on('#watch-ahead', function () { Watch.control(Names.WatchControl.ahead); });
    // The speed button steps up and comes round to 1x again.
    on('#watch-speed', function () {
      var s = Module._snarl_watch_speed();
      if (s === 3) for (var i = 0; i < 3; i++) Watch.control(Names.WatchControl.slower); // from 8x
      else Watch.control(Names.WatchControl.faster);
    });
    on('#watch-end', function () { Watch.control(Names.WatchControl.end); });
    var range = b.querySelector('#watch-bar');
    range.addEventListener('input', function () { Watch.dragging = true; });
    range.addEventListener('change', function () {
      Watch.dragging = false;
      Watch.seek(Number(range.value));
    });
    // The picture is the recording's: the viewer's mouse and keys are not the game's.
    ['mousedown', 'mouseup', 'mousemove', 'contextmenu'].forEach(function (type) {
      window.addEventListener(type, function (e) {
        if (e.target && e.target.closest && e.target.closest('#panel, dialog, #note')) return;
        e.stopImmediatePropagation();
      }, true);
    });
    window.addEventListener('keydown', Watch.keyDown, true);
    setInterval(Watch.update, 200);
  },

  // ---- opening one -------------------------------------------------------------------
  setUpOpening: function () {
    var input = document.getElementById('watch-file');
    input.addEventListener('change', function () { Watch.open(input.files[0]); });
    document.getElementById('watch-open').addEventListener('click', function () { input.click(); });
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length) Watch.open(e.dataTransfer.files[0]);
    });
  },
};

Page.watchMessage = Watch.message;
Page.watchChanged = function () {
  requestAnimationFrame(Watch.update);
};
Page.watchState = function () {
  return {
    now: Module._snarl_watch_now(),
    retrace: Module._snarl_watch_retrace(),
    length: Module._snarl_watch_length(),
    speed: Module._snarl_watch_speed(),
    state: Names.nameOf(Names.WatchState, Module._snarl_watch_state()),
    heapBytes: HEAP8.length, // the module's memory, for the figures
  };
};
Page.watchBytes = null;
Page.watchFailed = false;
Page.watchStart = { at: 0, speed: 0, paused: false };
Watch.setUpOpening();
if (Watch.watching()) {
  Watch.setUpBar();
  Module.preRun = (Module.preRun || []).concat([Watch.load]);
}
