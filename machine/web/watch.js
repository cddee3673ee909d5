// Watching a recording in the page (machine/web/watch.cpp plays it): a recording dropped
// on the page or opened with "Watch a recording", or one on the same site named in the
// address (?watch=recordings/best.rec). While it plays: buttons below the picture (pause,
// speed, ten seconds back and ahead, end), a bar for the time, and the window's keys
// (Space, + and -, Left and Right, Esc). Going back starts the page afresh at the moment
// asked for (?watch...&at=CYCLES), since only a game that has not run yet is as it was at
// the start: a dropped recording waits in the tab's session storage meanwhile. Runs after
// page.js (a --pre-js), in its scope.
'use strict';

var Watch = {
  cyclesPerSecond: 1193182,
  skipCycles: 10 * 1193182,
  sessionKey: 'snarlwyrm-watch',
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
  // A recording from the player's computer: kept for the tab, then watched from the start.
  open: function (file) {
    if (!file) return;
    var reader = new FileReader();
    reader.onload = function () {
      var bytes = new Uint8Array(reader.result);
      var text = '';
      for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      try {
        sessionStorage.setItem(Watch.sessionKey, text);
      } catch (error) {
        // Full, or no storage at all for the page (its site data blocked).
        Watch.message(error && error.name === 'QuotaExceededError'
          ? 'This recording is too large for the page to keep (' + bytes.length + ' bytes).'
          : 'The page cannot keep this recording to play it: the browser refuses it the storage (' +
            (error && error.name ? error.name : 'error') + ').');
        return;
      }
      Watch.params = new URLSearchParams('watch=');
      Watch.restart(0, 0, false);
    };
    reader.readAsArrayBuffer(file);
  },
  message: function (text) {
    var note = document.getElementById('note');
    if (!note) return;
    note.textContent = text;
    note.hidden = false;
  },

  // Before the module runs: the recording's bytes, from the address or the tab.
  load: function () {
    var source = Watch.params.get('watch');
    var at = Number(Watch.params.get('at') || 0);
    Page.watchStart = {
      at: isFinite(at) && at > 0 ? at : 0,
      speed: Math.min(3, Math.max(0, Number(Watch.params.get('speed') || 0) | 0)),
      paused: Watch.params.get('paused') === '1',
    };
    if (!source) {
      var kept = sessionStorage.getItem(Watch.sessionKey);
      Page.watchBytes = new Uint8Array(kept ? kept.length : 0);
      for (var i = 0; kept && i < kept.length; i++) Page.watchBytes[i] = kept.charCodeAt(i);
      if (!kept) Watch.message('There is no recording to watch: drop one on the page.');
      return;
    }
    var url = new URL(source, location.href);
    if (url.origin !== location.origin) {
      Page.watchBytes = new Uint8Array(0);
      Watch.message('Only a recording on this site can be watched from the address.');
      return;
    }
    addRunDependency('snarlwyrm-watch');
    fetch(url.href).then(function (response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function (buffer) {
      Page.watchBytes = new Uint8Array(buffer);
    }, function (error) {
      Page.watchBytes = new Uint8Array(0);
      Watch.message('The recording ' + source + ' cannot be fetched (' + error.message + ').');
    }).then(function () {
      removeRunDependency('snarlwyrm-watch');
    });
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
  };
};
Page.watchBytes = null;
Page.watchStart = { at: 0, speed: 0, paused: false };
Watch.setUpOpening();
if (Watch.watching()) {
  Watch.setUpBar();
  Module.preRun = (Module.preRun || []).concat([Watch.load]);
}
