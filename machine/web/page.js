// The page's side of the machine: the canvas and its scaling, the keys, the mouse and its
// pointer lock, the player's presence and the end of the program. The panel beside the
// picture (panel.js), the score store (store.js), the sound (sound.js) and the offline
// page (offline.js) are parts of their own. Runs before the game's module (a --pre-js),
// in its scope.
'use strict';

// The game's directory, where it finds its picture and writes "snarl.dat" (store.js
// keeps that in the browser's storage).
var GAME_DIR = '/snarlwyrm';
var PICTURE = 'SNARL14.PIC';

var Page = {
  canvas: null,
  context: null,
  source: null, // the frame at its own size
  boxWidth: 0, // the picture's box on the page, in CSS pixels
  boxHeight: 0,
  frameWidth: 0,
  frameHeight: 0,
  layoutChanged: true,
  // Figures for the tests and the measurements.
  framesDrawn: 0,
  firstPictureMs: 0,
  lockRequests: 0,
  lockFailures: 0,
  locksLost: 0,
  ready: false, // the game's module is up
  ended: false, // the program has ended
  exitStatus: null,
  errors: [],

  // ---- sleeping: the game's waits ------------------------------------------------
  resolveSleep: null,
  sleepTimer: 0,
  wakeOnInput: false,
  // A negative `ms` sleeps while the machine stands still: any input wakes it to look.
  sleep: function (ms, wakeOnInput) {
    Page.watch();
    return new Promise(function (resolve) {
      Page.resolveSleep = resolve;
      Page.wakeOnInput = wakeOnInput || ms < 0;
      if (ms >= 0) Page.sleepTimer = setTimeout(Page.wake, Math.ceil(ms));
    });
  },
  // Between the game's steps: what the panel and the store follow.
  watchers: [],
  watch: function () {
    for (var i = 0; i < Page.watchers.length; ++i) Page.watchers[i]();
  },
  wake: function () {
    var resolve = Page.resolveSleep;
    if (!resolve) return;
    Page.resolveSleep = null;
    clearTimeout(Page.sleepTimer);
    resolve();
  },
  inputCame: function () {
    if (Page.wakeOnInput) Page.wake();
  },

  // ---- the picture ---------------------------------------------------------------
  // shell.html's CSS places the picture's box and the panel from the first paint on; the
  // page follows the box (a ResizeObserver) to give the canvas as many pixels as the box
  // has device pixels, so that the browser shows it as it is, with no scaling of its own.
  // The layouts, by the same conditions as the CSS: the panel beside the picture, below
  // it, or a slim bar above it.
  layouts: { beside: '(min-width: calc(100vh * 4 / 3 + 210px))', below: '(min-height: calc(100vw * 3 / 4 + 190px))' },
  deviceWidth: 0,
  deviceHeight: 0,
  layout: function () {
    var name = matchMedia(Page.layouts.beside).matches ? 'beside' : matchMedia(Page.layouts.below).matches ? 'below' : 'compact';
    if (document.body.dataset.layout !== name) {
      document.body.dataset.layout = name;
      document.body.classList.toggle('compact', name === 'compact');
    }
    var r = Page.canvas.getBoundingClientRect();
    Page.boxWidth = r.width;
    Page.boxHeight = r.height;
    if (!Page.sized) {
      var ratio = window.devicePixelRatio || 1;
      Page.boxSized(Math.round(r.width * ratio), Math.round(r.height * ratio));
    }
    if (typeof Settings !== 'undefined') Settings.layout();
  },
  sized: false, // the ResizeObserver gives the box's device pixels
  boxSized: function (width, height) {
    width = Math.max(1, width);
    height = Math.max(1, height);
    if (width === Page.deviceWidth && height === Page.deviceHeight) return;
    Page.deviceWidth = width;
    Page.deviceHeight = height;
    Page.layoutChanged = true;
    Page.frameDue();
  },

  // The frame onto the canvas, in the look the settings choose (picture.js): the parts
  // of it that changed (`changes`, bands of rows [x0, y0, x1, y1]), or all of it.
  present: function (changes) {
    var w = Page.frameWidth, h = Page.frameHeight;
    if (!w || !h || !Page.deviceWidth) return;
    var c = Page.canvas;
    if (c.width !== Page.deviceWidth || c.height !== Page.deviceHeight) {
      c.width = Page.deviceWidth;
      c.height = Page.deviceHeight;
      Page.layoutChanged = true;
    }
    var fresh = Page.layoutChanged;
    Picture.draw(Page.context, Page.source, w, h, c.width, c.height, fresh, fresh ? null : changes);
    Page.layoutChanged = false;
  },

  // The machine has something new to show: it is drawn at the next animation frame.
  frameWanted: false,
  frameDue: function () {
    if (Page.frameWanted) return;
    Page.frameWanted = true;
    requestAnimationFrame(Page.animationFrame);
  },
  animationFrame: function () {
    Page.frameWanted = false;
    if (!Page.ready) return;
    var ptr = Module._snarl_frame(0);
    if (ptr) Page.draw(ptr);
    else if (Page.layoutChanged) Page.present();
  },

  // Puts a frame from the module on the canvas.
  draw: function (ptr) {
    var changes = Page.changes();
    if (Page.put(ptr, changes)) changes = null;
    Page.present(changes);
    Page.framesDrawn++;
    if (!Page.firstPictureMs && Module._snarl_frame_is_picture()) {
      Page.firstPictureMs = performance.now();
    }
  },
  // What changed in the frame since the last one drawn, as the module found it.
  changes: function () {
    var at = Module._snarl_frame_changes() >> 2;
    var list = [];
    for (var i = 0, n = HEAP32[at]; i < n; ++i) {
      var b = at + 1 + 4 * i;
      list.push([HEAP32[b], HEAP32[b + 1], HEAP32[b + 2], HEAP32[b + 3]]);
    }
    return list;
  },
  // The frame into the source canvas, only its changed parts where it kept its size;
  // true when it is new all over.
  put: function (ptr, changes) {
    var w = Module._snarl_frame_width(), h = Module._snarl_frame_height();
    var s = Page.source;
    var all = s.width !== w || s.height !== h;
    if (all) {
      s.width = w;
      s.height = h;
    }
    Page.frameWidth = w;
    Page.frameHeight = h;
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h);
    var context = s.getContext('2d');
    if (all) {
      context.putImageData(image, 0, 0);
      return true;
    }
    for (var i = 0; i < changes.length; ++i) {
      var b = changes[i];
      context.putImageData(image, 0, 0, b[0], b[1], b[2] - b[0], b[3] - b[1]);
    }
    return false;
  },

  // The screen pixel (mode 0x13: 320 x 200) under a page position; positions beside the
  // picture are held at its nearest edge.
  screenPoint: function (clientX, clientY) {
    var r = Page.canvas.getBoundingClientRect();
    var x = r.width > 0 ? Math.floor((clientX - r.left) * 320 / r.width) : 0;
    var y = r.height > 0 ? Math.floor((clientY - r.top) * 200 / r.height) : 0;
    return [Math.min(319, Math.max(0, x)), Math.min(199, Math.max(0, y))];
  },

  // ---- the hand that plays ------------------------------------------------------------
  // The mouse and the keys, a finger or a pad: the hint speaks the one that last played
  // (a phone's first is the finger).
  hand: window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 'touch' : 'mouse',
  handUsed: function (hand) {
    if (hand === Page.hand) return;
    Page.hand = hand;
    document.body.classList.toggle('touch', hand === 'touch');
    Page.watch();
  },
  pointerUsed: function (e) {
    if (e.pointerType === 'touch' || e.pointerType === 'pen') Page.handUsed('touch');
    else if (e.pointerType === 'mouse') Page.handUsed('mouse');
  },

  // ---- the mouse -----------------------------------------------------------------
  lockWanted: false,
  locked: false,
  exitAsked: false,
  lockPromised: false,
  lockLost: false, // the lock ended in play without the page asking: the game is paused
  restX: 0,
  restY: 0,
  applyMouse: function (captured, hideCursor) {
    Page.lockWanted = captured;
    Page.canvas.style.cursor = hideCursor ? 'none' : 'default';
    if (captured) {
      // After an exit of our own, the lock is asked for again once that exit is done.
      if (document.pointerLockElement !== Page.canvas && !Page.exitAsked) Page.requestLock(true);
    } else if (document.pointerLockElement && !Page.exitAsked) {
      Page.exitAsked = true;
      document.exitPointerLock();
    }
  },
  requestLock: function (raw) {
    var c = Page.canvas;
    Page.lockRequests++;
    // Without raw motion on this system, plain motion; without a lock at all (a frame
    // that does not allow it, or too soon after the player left one), the game plays on
    // with the pointer free.
    var failed = function (error) {
      if (raw && error && error.name === 'NotSupportedError') Page.requestLock(false);
      else Page.lockFailures++;
    };
    try {
      var p = raw ? c.requestPointerLock({ unadjustedMovement: true }) : c.requestPointerLock();
      Page.lockPromised = !!(p && p.then);
      if (Page.lockPromised) p.then(null, failed);
    } catch (error) {
      failed(error);
    }
  },
  lockChanged: function () {
    var mine = document.pointerLockElement === Page.canvas;
    var was = Page.locked;
    Page.locked = mine;
    if (mine) {
      Page.lockLost = false;
      if (!Page.lockWanted && !Page.exitAsked) {
        Page.exitAsked = true; // the game let go while the request was on its way
        document.exitPointerLock();
      }
    } else if (Page.exitAsked) {
      Page.exitAsked = false; // our own exit
      if (Page.lockWanted) Page.requestLock(true);
    } else if (was && Page.lockWanted && Page.listening()) {
      // Not asked for: the browser's Esc, most likely, or another window come to the
      // front. The game pauses (the machine stands still until a click takes the mouse
      // back); an Esc pressed after that ends it.
      Page.locksLost++;
      Page.lockLost = Page.here === true; // not when the page lost the player first
      Module._snarl_lock_lost();
      Page.wake();
      Page.watch();
    }
  },
  listening: function () {
    return Page.ready && !Page.ended;
  },
  mouseMoved: function (e) {
    if (!Page.listening()) return;
    var p = Page.screenPoint(e.clientX, e.clientY);
    Page.restX += e.movementX || 0;
    Page.restY += e.movementY || 0;
    var dx = Math.trunc(Page.restX), dy = Math.trunc(Page.restY);
    Page.restX -= dx;
    Page.restY -= dy;
    Module._snarl_pointer_move(p[0], p[1], dx, dy);
    Page.inputCame();
  },
  mouseButton: function (e, down) {
    Page.gesture();
    if (!Page.listening() || Page.onControls(e)) return;
    var b = e.button === 0 ? 0 : e.button === 2 ? 1 : -1;
    if (b < 0) return;
    e.preventDefault();
    // A click on the picture gives the keys back to the game from a control of the panel.
    var focused = document.activeElement;
    if (down && focused && focused !== document.body && focused.closest && focused.closest('#panel')) focused.blur();
    var p = Page.screenPoint(e.clientX, e.clientY);
    Module._snarl_button(b, down ? 1 : 0, p[0], p[1]);
    Page.inputCame();
  },
  // Keys typed into a field of the panel, or into the open dialog, are theirs.
  // (The hidden field that brings up a phone's keyboard for the name is the game's own.)
  typingElsewhere: function (e) {
    if (e.target && e.target.id === 'typing') return false;
    return e.target && e.target.closest && e.target.closest('input, select, textarea, dialog[open]') !== null;
  },
  // Clicks on the panel and the dialog are theirs, not the game's.
  onControls: function (e) {
    return e.target && e.target.closest && e.target.closest('#panel, dialog, #note') !== null;
  },

  // ---- keys ----------------------------------------------------------------------
  keyDown: function (e) {
    Page.gesture();
    if (!e.repeat && !Page.typingElsewhere(e) && !(e.target && e.target.id === 'typing')) Page.handUsed('mouse');
    if (!Page.listening() || e.isComposing || Page.typingElsewhere(e)) return;
    var name = Module._snarl_key_name();
    stringToUTF8(e.key || '', name, 32);
    var modifiers = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.metaKey ? 4 : 0) | (e.repeat ? 8 : 0);
    var taken = Module._snarl_key(modifiers);
    if (taken === 2) {
      e.preventDefault();
      if (!e.repeat) Page.toggleFullscreen();
    } else if (taken === 1) {
      // The game's keys are the game's; only Tab outside play is left to move the focus.
      if (e.key !== 'Tab' || Module._snarl_mouse_captured()) e.preventDefault();
      Page.inputCame();
    }
  },

  toggleFullscreen: function () {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  },

  // ---- presence: the machine stands still while the player is elsewhere -----------
  here: null,
  presence: function () {
    var here = !document.hidden && document.hasFocus();
    if (here === Page.here || !Page.listening()) return;
    Page.here = here;
    Page.lockLost = false; // back on the page, the player is welcomed back instead
    Module._snarl_presence(here ? 1 : 0);
    Page.wake();
    Page.watch();
  },

  // The page is going away (its tab closed, the browser leaving it): the game ends as
  // when the window is closed, keeping a name being typed. A closing page gets no time
  // after its pagehide, however slow the machine: the game runs to its end inside it.
  // Woken now, the game goes on as soon as this handler returns, in the same task, and
  // every wait of its way out ends at once (the machine's waits once it is closing, the
  // store's once it is leaving), so that the entry is in the storage before the page is
  // gone. A page that comes back after that (from the browser's back-forward cache)
  // starts again. Hidden, the page only stands still.
  left: false,
  leave: function () {
    if (!Page.listening() || Page.left) return;
    Page.left = true;
    if (typeof Store !== 'undefined') Store.leave();
    Module._snarl_close();
    Page.wake();
  },
  again: function () {
    location.reload();
  },
  back: function (e) {
    if (Page.left && e.persisted) location.reload();
  },

  // ---- sound (sound.js) ------------------------------------------------------------
  audio: null,
  gesture: function () {
    if (typeof Sound !== 'undefined' && Page.listening()) Sound.gesture();
  },
  audioAway: function (away) {
    if (typeof Sound !== 'undefined') Sound.away(away);
  },

  // ---- the end ---------------------------------------------------------------------
  programEnded: function (status) {
    Page.ended = true;
    Page.exitStatus = status;
    if (document.pointerLockElement) document.exitPointerLock();
    Page.audioAway(true);
    Page.watch();
    var again = document.getElementById('again');
    if (again) {
      again.hidden = false;
      // Enter or Space plays again from the keyboard, as A or Start does from a pad.
      if (!document.activeElement || document.activeElement === document.body) again.focus({ preventScroll: true });
    }
    var note = document.getElementById('note');
    if (note && status !== 0) {
      note.textContent = Page.errors.length ? Page.errors.join('\n') : 'The game ended with status ' + status + '.';
      note.hidden = false;
    }
  },

  // Before the game starts: its directory, with the picture that comes with the page;
  // store.js puts the kept scores beside it.
  prepare: function () {
    FS.mkdir(GAME_DIR);
    FS.chdir(GAME_DIR);
  },
  start: function () {
    FS.writeFile(GAME_DIR + '/' + PICTURE, FS.readFile('/assets/' + PICTURE));
    Page.ready = true;
    Page.presence();
    Page.layout();
  },

  // ---- for the tests and the measurements --------------------------------------------
  // The frame shown now (the page draws it at its next animation frame, if it has not
  // yet): a look only, which neither draws nor counts as a frame drawn.
  frameBase64: function () {
    var ptr = Module._snarl_frame(1);
    var w = Module._snarl_frame_width(), h = Module._snarl_frame_height();
    var bytes = HEAPU8.subarray(ptr, ptr + w * h * 4);
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return { width: w, height: h, rgba: btoa(text) };
  },
  text: function () {
    return UTF8ToString(Module._snarl_text());
  },
  // The text screen's characters as last drawn (read again only after a new frame).
  screenTextFrame: -1,
  screenTextLast: '',
  screenText: function () {
    if (Page.screenTextFrame !== Page.framesDrawn) {
      Page.screenTextFrame = Page.framesDrawn;
      Page.screenTextLast = Page.text();
    }
    return Page.screenTextLast;
  },
  stats: function () {
    var started = Page.ready;
    return {
      ready: started,
      ended: Page.ended,
      exitStatus: Page.exitStatus,
      realMs: performance.now(),
      machineMs: started ? Module._snarl_machine_ms() : 0,
      ticks: started ? Module._snarl_ticks() : 0,
      retraces: started ? Module._snarl_retraces() : 0,
      timerDivisor: started ? Module._snarl_timer_divisor() : 0,
      captured: started ? Module._snarl_mouse_captured() === 1 : false,
      framesDrawn: Page.framesDrawn,
      firstPictureMs: Page.firstPictureMs,
      lockRequests: Page.lockRequests,
      lockFailures: Page.lockFailures,
      locksLost: Page.locksLost,
      locked: document.pointerLockElement === Page.canvas,
      here: Page.here,
      storageReady: typeof Store !== 'undefined' && Store.kept,
      waitingForClick: started && !Page.ended ? (Module._snarl_mouse_state() & 8) !== 0 : false,
      hint: document.getElementById('hint').textContent,
      notice: document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent,
      audioState: Page.audio ? Page.audio.state : 'none',
      audioDelayMs: started ? Module._snarl_audio_delay_ms() : 0,
      audioCallbacks: started ? Module._snarl_audio_callbacks() : 0,
      audioUnderruns: started ? Module._snarl_audio_underruns() : 0,
      audioLateChanges: started ? Module._snarl_audio_late_changes() : 0,
      audioBufferMs: typeof Sound !== 'undefined' ? Sound.queuedMs() : 0,
      audioBaseLatencyMs: Page.audio && Page.audio.baseLatency ? Page.audio.baseLatency * 1000 : 0,
      audioOutputLatencyMs: Page.audio && Page.audio.outputLatency ? Page.audio.outputLatency * 1000 : 0,
    };
  },
};

(function () {
  Page.canvas = document.getElementById('screen');
  Page.context = Page.canvas.getContext('2d', { alpha: false });
  Page.source = document.createElement('canvas');

  Module.arguments = [];
  Module.preRun = (Module.preRun || []).concat([Page.prepare]);
  Module.onRuntimeInitialized = Page.start;
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) {
    Page.errors.push(text);
    console.warn(text);
  };
  Module.onAbort = function (what) {
    Page.errors.push('The game stopped: ' + what);
    Page.programEnded(255);
  };

  window.addEventListener('resize', Page.layout);
  document.addEventListener('fullscreenchange', Page.layout);
  if (typeof ResizeObserver !== 'undefined') {
    new ResizeObserver(function (entries) {
      var e = entries[entries.length - 1];
      var d = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
      if (d) {
        Page.sized = true;
        Page.boxSized(d.inlineSize, d.blockSize);
      }
      Page.layout();
    }).observe(Page.canvas);
  }
  document.addEventListener('mousemove', Page.mouseMoved);
  document.addEventListener('mousedown', function (e) { Page.mouseButton(e, true); });
  document.addEventListener('mouseup', function (e) { Page.mouseButton(e, false); });
  // The right button pauses the game; the page's own menu would be in the way.
  document.addEventListener('contextmenu', function (e) {
    if (!Page.onControls(e)) e.preventDefault();
  });
  window.addEventListener('keydown', Page.keyDown);
  window.addEventListener('pointerdown', Page.pointerUsed, true);
  window.addEventListener('pointermove', Page.pointerUsed, true);
  if (Page.hand === 'touch') document.body.classList.add('touch');
  document.addEventListener('pointerlockchange', Page.lockChanged);
  document.addEventListener('pointerlockerror', function () {
    if (!Page.lockPromised) Page.lockFailures++; // else its promise tells
  });
  document.addEventListener('visibilitychange', Page.presence);
  window.addEventListener('focus', Page.presence);
  window.addEventListener('blur', Page.presence);
  window.addEventListener('pagehide', Page.leave);
  window.addEventListener('pageshow', Page.back);

  document.getElementById('fullscreen').addEventListener('click', function (e) {
    Page.gesture();
    Page.toggleFullscreen();
    e.currentTarget.blur(); // the keys are the game's again
  });
  document.getElementById('again').addEventListener('click', Page.again);
  window.snarlwyrm = Page;
})();
