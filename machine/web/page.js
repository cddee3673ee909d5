// The page's side of the machine: the canvas and its scaling, the keys, the mouse and its
// pointer lock, the player's presence, the sound, the storage that keeps the scores, and
// the end of the program. Runs before the game's module (a --pre-js), in its scope.
'use strict';

// The game's directory: the browser's persistent storage, where "snarl.dat" is kept.
var GAME_DIR = '/snarlwyrm';
var PICTURE = 'SNARL14.PIC';

var Page = {
  canvas: null,
  context: null,
  source: null, // the frame at its own size
  prescaled: null, // the frame repeated a whole number of times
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
  sleep: function (ms, wakeOnInput) {
    return new Promise(function (resolve) {
      Page.resolveSleep = resolve;
      Page.wakeOnInput = wakeOnInput;
      if (ms >= 0) Page.sleepTimer = setTimeout(Page.wake, Math.ceil(ms));
    });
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
  // The largest 4:3 box of the page, centred; the canvas in real device pixels.
  layout: function () {
    var vw = window.innerWidth, vh = window.innerHeight;
    var w, h;
    if (vw * 3 > vh * 4) {
      h = vh;
      w = Math.max(1, Math.round(vh * 4 / 3));
    } else {
      w = vw;
      h = Math.max(1, Math.round(vw * 3 / 4));
    }
    var c = Page.canvas;
    c.style.width = w + 'px';
    c.style.height = h + 'px';
    c.style.left = Math.floor((vw - w) / 2) + 'px';
    c.style.top = Math.floor((vh - h) / 2) + 'px';
    var ratio = window.devicePixelRatio || 1;
    c.width = Math.max(1, Math.round(w * ratio));
    c.height = Math.max(1, Math.round(h * ratio));
    Page.layoutChanged = true;
    Page.frameDue();
  },

  // Sharp scaling, as in the window: each pixel repeated a whole number of times (as
  // many as fit), then that picture smoothed onto the canvas, so that only the one
  // device pixel at each pixel edge is a blend.
  present: function () {
    var w = Page.frameWidth, h = Page.frameHeight;
    if (!w || !h) return;
    var c = Page.canvas;
    var px = Math.max(1, Math.floor(c.width / w)), py = Math.max(1, Math.floor(c.height / h));
    var pre = Page.prescaled;
    if (pre.width !== w * px || pre.height !== h * py) {
      pre.width = w * px;
      pre.height = h * py;
    }
    var pctx = pre.getContext('2d');
    pctx.imageSmoothingEnabled = false;
    pctx.drawImage(Page.source, 0, 0, pre.width, pre.height);
    var ctx = Page.context;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'low'; // bilinear
    ctx.drawImage(pre, 0, 0, c.width, c.height);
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
    var w = Module._snarl_frame_width(), h = Module._snarl_frame_height();
    var s = Page.source;
    if (s.width !== w || s.height !== h) {
      s.width = w;
      s.height = h;
    }
    Page.frameWidth = w;
    Page.frameHeight = h;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4);
    s.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
    Page.present();
    Page.framesDrawn++;
    if (!Page.firstPictureMs && Module._snarl_frame_is_picture()) {
      Page.firstPictureMs = performance.now();
    }
  },

  // The screen pixel (mode 0x13: 320 x 200) under a page position; positions beside the
  // picture are held at its nearest edge.
  screenPoint: function (clientX, clientY) {
    var r = Page.canvas.getBoundingClientRect();
    var x = r.width > 0 ? Math.floor((clientX - r.left) * 320 / r.width) : 0;
    var y = r.height > 0 ? Math.floor((clientY - r.top) * 200 / r.height) : 0;
    return [Math.min(319, Math.max(0, x)), Math.min(199, Math.max(0, y))];
  },

  // ---- the mouse -----------------------------------------------------------------
  lockWanted: false,
  locked: false,
  exitAsked: false,
  lockPromised: false,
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
      if (!Page.lockWanted && !Page.exitAsked) {
        Page.exitAsked = true; // the game let go while the request was on its way
        document.exitPointerLock();
      }
    } else if (Page.exitAsked) {
      Page.exitAsked = false; // our own exit
      if (Page.lockWanted) Page.requestLock(true);
    } else if (was && Page.lockWanted && Page.listening()) {
      // Not asked for: the browser's Esc, most likely. The game gets that Esc, from the
      // key if it comes, else a moment later in its place.
      Page.locksLost++;
      Module._snarl_lock_lost();
      Page.inputCame();
      setTimeout(Page.inputCame, 80);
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
    var p = Page.screenPoint(e.clientX, e.clientY);
    Module._snarl_button(b, down ? 1 : 0, p[0], p[1]);
    Page.inputCame();
  },
  onControls: function (e) {
    return e.target && e.target.closest && e.target.closest('#controls') !== null;
  },

  // ---- keys ----------------------------------------------------------------------
  keyDown: function (e) {
    Page.gesture();
    if (!Page.listening() || e.isComposing) return;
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
    Module._snarl_presence(here ? 1 : 0);
    Page.wake();
  },

  // ---- sound ---------------------------------------------------------------------
  audio: null,
  audioStarted: false,
  gesture: function () {
    if (Page.audioStarted || !Page.listening()) {
      if (Page.audio && Page.audio.state === 'suspended' && Page.here) Page.audio.resume();
      return;
    }
    Page.audioStarted = true;
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      var ctx = new AudioContextClass({ sampleRate: 48000, latencyHint: 'interactive' });
      var size = Module._snarl_audio_start();
      var node = ctx.createScriptProcessor(size, 0, 1);
      node.onaudioprocess = function (event) {
        var out = event.outputBuffer.getChannelData(0);
        var ptr = Module._snarl_audio_fill(out.length);
        if (ptr) out.set(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + out.length));
        else out.fill(0);
      };
      node.connect(ctx.destination);
      Page.audio = ctx;
      Page.audioNode = node;
      if (!Page.here) ctx.suspend();
    } catch (error) {
      console.warn('snarlwyrm: no sound (' + error + ')');
    }
  },
  audioAway: function (away) {
    if (!Page.audio) return;
    if (away) Page.audio.suspend();
    else Page.audio.resume();
  },

  // ---- the end ---------------------------------------------------------------------
  programEnded: function (status) {
    Page.ended = true;
    Page.exitStatus = status;
    if (document.pointerLockElement) document.exitPointerLock();
    if (Page.audio) Page.audio.suspend();
    var again = document.getElementById('again');
    if (again) again.hidden = false;
    var note = document.getElementById('note');
    if (note && status !== 0) {
      note.textContent = Page.errors.length ? Page.errors.join('\n') : 'The game ended with status ' + status + '.';
      note.hidden = false;
    }
  },

  // ---- storage -----------------------------------------------------------------------
  storageReady: false,
  mountStorage: function () {
    FS.mkdir(GAME_DIR);
    FS.mount(IDBFS, {}, GAME_DIR);
    FS.chdir(GAME_DIR);
    // The title picture comes with the page: only what the game writes is kept.
    var localSet = IDBFS.getLocalSet;
    IDBFS.getLocalSet = function (mount, callback) {
      localSet(mount, function (error, set) {
        if (set && set.entries) delete set.entries[GAME_DIR + '/' + PICTURE];
        callback(error, set);
      });
    };
    addRunDependency('snarlwyrm-storage');
    FS.syncfs(true, function (error) {
      if (error) console.warn('snarlwyrm: the scores cannot be kept in this browser (' + error + ')');
      Page.storageReady = !error;
      removeRunDependency('snarlwyrm-storage');
    });
  },

  start: function () {
    FS.writeFile(GAME_DIR + '/' + PICTURE, FS.readFile('/assets/' + PICTURE));
    Page.ready = true;
    Page.presence();
    Page.layout();
  },

  // ---- for the tests and the measurements --------------------------------------------
  // The frame shown now, as the canvas gets it.
  frameBase64: function () {
    var ptr = Module._snarl_frame(1);
    Page.draw(ptr);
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
      storageReady: Page.storageReady,
      audioState: Page.audio ? Page.audio.state : 'none',
      audioDelayMs: started ? Module._snarl_audio_delay_ms() : 0,
      audioCallbacks: started ? Module._snarl_audio_callbacks() : 0,
      audioUnderruns: started ? Module._snarl_audio_underruns() : 0,
      audioLateChanges: started ? Module._snarl_audio_late_changes() : 0,
      audioBufferMs: Page.audioNode ? Page.audioNode.bufferSize / 48 : 0,
      audioBaseLatencyMs: Page.audio && Page.audio.baseLatency ? Page.audio.baseLatency * 1000 : 0,
      audioOutputLatencyMs: Page.audio && Page.audio.outputLatency ? Page.audio.outputLatency * 1000 : 0,
    };
  },
};

(function () {
  Page.canvas = document.getElementById('screen');
  Page.context = Page.canvas.getContext('2d', { alpha: false });
  Page.source = document.createElement('canvas');
  Page.prescaled = document.createElement('canvas');

  Module.arguments = [];
  Module.preRun = (Module.preRun || []).concat([Page.mountStorage]);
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
  document.addEventListener('mousemove', Page.mouseMoved);
  document.addEventListener('mousedown', function (e) { Page.mouseButton(e, true); });
  document.addEventListener('mouseup', function (e) { Page.mouseButton(e, false); });
  // The right button pauses the game; the page's own menu would be in the way.
  document.addEventListener('contextmenu', function (e) {
    if (!Page.onControls(e)) e.preventDefault();
  });
  window.addEventListener('keydown', Page.keyDown);
  document.addEventListener('pointerlockchange', Page.lockChanged);
  document.addEventListener('pointerlockerror', function () {
    if (!Page.lockPromised) Page.lockFailures++; // else its promise tells
  });
  document.addEventListener('visibilitychange', Page.presence);
  window.addEventListener('focus', Page.presence);
  window.addEventListener('blur', Page.presence);
  window.addEventListener('pagehide', Page.presence);
  window.addEventListener('pageshow', Page.presence);

  document.getElementById('fullscreen').addEventListener('click', function () {
    Page.gesture();
    Page.toggleFullscreen();
  });
  document.getElementById('again').addEventListener('click', function () {
    location.reload();
  });
  window.snarlwyrm = Page;
})();
