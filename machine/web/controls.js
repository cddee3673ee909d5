// The page's newer ways in, after page.js (a --pre-js, in the module's scope): gamepads
// through the Gamepad API, fingers on the picture, the buttons beside it (Esc, the sound,
// fullscreen, the settings), the phone's own keyboard for the name, and a small settings
// panel kept in the page's storage. What they do becomes the PC's mouse and keys in the
// module (machine/web/controls.cpp and machine/front/controls.h).
'use strict';

var Controls = {
  // machine/front/controls.h's Screen and PadButton.
  PLAY: 0, WAITING: 1, TITLE: 2, FIELD: 3, TEXT: 4, OTHER: 5,
  PAD: { a: 0, b: 1, x: 2, y: 3, back: 4, start: 5, up: 6, down: 7, left: 8, right: 9, fire: 10 },

  // ---- the settings, in the page's storage ----------------------------------------
  STORE: 'snarlwyrm-settings',
  settings: { mouseSpeed: 1, padSpeed: 1, padDeadZone: 0.2, volume: 100 },
  loadSettings: function () {
    try {
      var kept = JSON.parse(localStorage.getItem(Controls.STORE) || '{}');
      for (var k in Controls.settings) {
        if (typeof kept[k] === 'number' && isFinite(kept[k])) Controls.settings[k] = kept[k];
      }
    } catch (error) {
      // No storage (a private window that forbids it): the settings last as the page does.
    }
  },
  saveSettings: function () {
    try {
      localStorage.setItem(Controls.STORE, JSON.stringify(Controls.settings));
    } catch (error) {}
  },
  applySettings: function () {
    if (!Page.ready) return;
    var s = Controls.settings;
    Module._snarl_settings(s.mouseSpeed, s.padSpeed, s.padDeadZone, s.volume | 0);
    Controls.showSettings();
  },
  // [ or ] changed the speed while playing: kept, and said in the tab's title for a while.
  noteTimer: 0,
  mouseSpeedChanged: function (speed) {
    Controls.settings.mouseSpeed = speed;
    Controls.saveSettings();
    Controls.showSettings();
    document.title = 'Snarlwyrm - Mouse speed ' + Controls.speedText(speed) + '  ([ slower, ] faster)';
    clearTimeout(Controls.noteTimer);
    Controls.noteTimer = setTimeout(function () { document.title = 'Snarlwyrm'; }, 3000);
  },
  speedText: function (v) {
    return String(Math.round(v * 100) / 100);
  },

  // ---- gamepads --------------------------------------------------------------------
  // The standard mapping's buttons that mean something here.
  padButtons: [[0, 'a'], [1, 'b'], [2, 'x'], [3, 'y'], [8, 'back'], [9, 'start'],
    [12, 'up'], [13, 'down'], [14, 'left'], [15, 'right']],
  pads: {},
  padTimer: 0,
  // A pad is looked for twice a second; once one is there, at every 8 ms.
  watchPads: function () {
    var polling = Controls.pollPads();
    var next = polling ? 8 : 500;
    Controls.padTimer = setTimeout(Controls.watchPads, next);
  },
  pollPads: function () {
    if (!navigator.getGamepads || !Page.listening()) return false;
    var list = navigator.getGamepads() || [];
    var any = false, sent = false;
    for (var i = 0; i < list.length; ++i) {
      var pad = list[i];
      if (!pad || !pad.connected) continue;
      any = true;
      var was = Controls.pads[pad.index] || { buttons: {}, x: 0, y: 0, fire: false };
      Controls.pads[pad.index] = was;
      Controls.padButtons.forEach(function (entry) {
        var b = pad.buttons[entry[0]];
        var down = !!(b && (b.pressed || b.value > 0.5));
        if (down !== !!was.buttons[entry[1]]) {
          was.buttons[entry[1]] = down;
          Module._snarl_pad_button(Controls.PAD[entry[1]], down ? 1 : 0);
          sent = true;
        }
      });
      // The right trigger: down past a third of its travel, up again under a quarter.
      var t = pad.buttons[7] ? pad.buttons[7].value : 0;
      var fire = was.fire ? t > 0.25 : t > 0.34;
      if (fire !== was.fire) {
        was.fire = fire;
        Module._snarl_pad_button(Controls.PAD.fire, fire ? 1 : 0);
        sent = true;
      }
      var x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      if (x !== was.x || y !== was.y) {
        was.x = x;
        was.y = y;
        Module._snarl_pad_stick(x, y);
        sent = true;
      }
    }
    if (sent) {
      Page.gesture();
      Page.inputCame();
    }
    return any;
  },
  padGone: function (e) {
    var was = Controls.pads[e.gamepad.index];
    if (!was || !Page.listening()) return;
    delete Controls.pads[e.gamepad.index];
    for (var name in was.buttons) if (was.buttons[name]) Module._snarl_pad_button(Controls.PAD[name], 0);
    if (was.fire) Module._snarl_pad_button(Controls.PAD.fire, 0);
    Module._snarl_pad_stick(0, 0);
    Page.inputCame();
  },

  // ---- keys that come up ------------------------------------------------------------
  keyUp: function (e) {
    if (!Page.listening()) return;
    stringToUTF8(e.key || '', Module._snarl_key_name(), 32);
    Module._snarl_key_up();
    Page.inputCame();
  },
  // A key by its browser name, as page.js gives a real one.
  key: function (name) {
    if (!Page.listening()) return;
    stringToUTF8(name, Module._snarl_key_name(), 32);
    Module._snarl_key(0);
    Module._snarl_key_up();
    Page.inputCame();
  },

  // ---- fingers on the picture -------------------------------------------------------
  // The first finger: where it went down and where it is, the screen it met.
  first: null,
  second: null,
  SWIPE: 30, // CSS pixels that make a swipe rather than a tap
  touchUsed: false,
  onPicture: function (e) {
    var t = e.target;
    return !(t && t.closest && t.closest('#controls, #hands, #settings-panel'));
  },
  touchStart: function (e) {
    if (!Controls.onPicture(e)) return;
    e.preventDefault();
    Controls.touchUsed = true;
    Controls.showHands(true);
    Page.gesture();
    if (!Page.listening()) return;
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (!Controls.first) Controls.fingerDown(t);
      else if (!Controls.second) Controls.secondDown(t);
    }
    Page.inputCame();
  },
  fingerDown: function (t) {
    var screen = Module._snarl_screen();
    var f = { id: t.identifier, x0: t.clientX, y0: t.clientY, x: t.clientX, y: t.clientY, screen: screen };
    Controls.first = f;
    var p = Page.screenPoint(t.clientX, t.clientY);
    if (screen === Controls.TITLE || screen === Controls.PLAY) {
      // The menu: a press where the finger lands. Play: the finger fires while it is down.
      Module._snarl_pointer_move(p[0], p[1], 0, 0);
      Module._snarl_button(0, 1, p[0], p[1]);
    } else if (screen === Controls.FIELD) {
      Controls.typing(true); // the phone's keyboard for the name
    }
  },
  secondDown: function (t) {
    Controls.second = { id: t.identifier };
    var p = Page.screenPoint(t.clientX, t.clientY);
    if (Controls.first.screen === Controls.PLAY) Module._snarl_button(1, 1, p[0], p[1]); // a pause
  },
  touchMove: function (e) {
    if (!Controls.first) return;
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (t.identifier !== Controls.first.id) continue;
      var f = Controls.first;
      var p = Page.screenPoint(t.clientX, t.clientY);
      // In play the finger steers by its motion, as on a touchpad.
      Page.restX += t.clientX - f.x;
      Page.restY += t.clientY - f.y;
      f.x = t.clientX;
      f.y = t.clientY;
      var dx = Math.trunc(Page.restX), dy = Math.trunc(Page.restY);
      Page.restX -= dx;
      Page.restY -= dy;
      if (f.screen === Controls.TITLE || f.screen === Controls.PLAY) {
        Module._snarl_pointer_move(p[0], p[1], dx, dy);
        Page.inputCame();
      }
    }
  },
  touchEnd: function (e) {
    if (!Controls.first) return;
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (Controls.second && t.identifier === Controls.second.id) {
        if (Controls.first.screen === Controls.PLAY) {
          var q = Page.screenPoint(t.clientX, t.clientY);
          Module._snarl_button(1, 0, q[0], q[1]);
        }
        Controls.second = null;
      } else if (t.identifier === Controls.first.id) {
        Controls.fingerUp(t);
      }
    }
    Page.inputCame();
  },
  fingerUp: function (t) {
    var f = Controls.first;
    Controls.first = null;
    var p = Page.screenPoint(t.clientX, t.clientY);
    var dx = t.clientX - f.x0, dy = t.clientY - f.y0;
    var swipe = Math.max(Math.abs(dx), Math.abs(dy)) >= Controls.SWIPE;
    switch (f.screen) {
      case Controls.TITLE:
      case Controls.PLAY:
        Module._snarl_button(0, 0, p[0], p[1]);
        break;
      case Controls.TEXT:
        // The options: a swipe is an arrow, a tap is Enter (and the table leaves at a tap).
        var pad = !swipe ? 'a' : Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up');
        Module._snarl_pad_button(Controls.PAD[pad], 1);
        Module._snarl_pad_button(Controls.PAD[pad], 0);
        break;
      case Controls.WAITING:
      case Controls.OTHER:
        // The pause ends at a tap, as at a click; the end of a game waits for a key.
        Module._snarl_pad_button(Controls.PAD.start, 1);
        Module._snarl_pad_button(Controls.PAD.start, 0);
        break;
      default:
        break;
    }
  },
  touchCancel: function (e) {
    if (!Controls.first) return;
    var f = Controls.first;
    Controls.first = null;
    if (f.screen === Controls.PLAY || f.screen === Controls.TITLE) {
      Module._snarl_button(0, 0, 0, 0); // a lift where nothing is clicked: off the buttons
    }
    if (Controls.second && f.screen === Controls.PLAY) Module._snarl_button(1, 0, 0, 0);
    Controls.second = null;
    Page.inputCame();
  },

  // ---- the phone's keyboard for the name and the date -------------------------------
  input: null,
  typing: function (on) {
    var input = Controls.input;
    if (!input) return;
    if (on) {
      input.value = '';
      input.focus({ preventScroll: true });
    } else if (document.activeElement === input) {
      input.blur();
    }
  },
  typed: function (e) {
    // A phone's keyboard often names no key in its keydown: what it typed comes here.
    var text = Controls.input.value;
    Controls.input.value = '';
    for (var i = 0; i < text.length; ++i) Controls.key(text[i]);
  },
  lastScreen: -1,
  watchScreen: function () {
    if (!Page.listening()) return;
    var screen = Module._snarl_screen();
    if (Controls.input && document.activeElement === Controls.input && screen !== Controls.FIELD) {
      Controls.typing(false);
    }
    // Play goes on (after a pause, or a new life): a stick or a D-pad still held is told
    // again at the next look at the pads, so that it steers without having to move.
    if (screen === Controls.PLAY && Controls.lastScreen !== Controls.PLAY) {
      for (var index in Controls.pads) {
        var was = Controls.pads[index];
        was.x = was.y = NaN;
        ['up', 'down', 'left', 'right'].forEach(function (name) { was.buttons[name] = false; });
      }
    }
    Controls.lastScreen = screen;
  },

  // ---- beside the picture: buttons and the settings panel ---------------------------
  hands: null,
  panel: null,
  handsShown: false,
  // On a touch screen the buttons stand beside the picture, which leaves them room.
  showHands: function (on) {
    if (Controls.handsShown === on || !Controls.hands) return;
    Controls.handsShown = on;
    Controls.hands.className = on ? 'touch' : '';
    document.body.classList.toggle('touch-hands', on);
    if (Page.layout) Page.layout();
    Controls.layout();
  },
  // The page places the picture and the panel beside it (page.js); the buttons and the
  // settings live in the panel. What is left here is telling the machine the picture's
  // size on the page, which the mouse speed follows.
  layout: function () {
    var c = Page.canvas;
    if (Page.ready) {
      var r = c.getBoundingClientRect();
      Module._snarl_picture_size(r.width || 0, r.height || 0);
    }
  },
  button: function (label, title, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.title = title;
    b.addEventListener('click', function (e) {
      e.preventDefault();
      Page.gesture();
      action();
    });
    return b;
  },
  slider: function (key, label, min, max, step) {
    var row = document.createElement('label');
    var value = document.createElement('output');
    var input = document.createElement('input');
    input.type = 'range';
    input.min = min;
    input.max = max;
    input.step = step;
    input.dataset.key = key;
    input.addEventListener('input', function () {
      Controls.settings[key] = Number(input.value);
      Controls.saveSettings();
      Controls.applySettings();
    });
    row.append(label + ' ', input, ' ', value);
    return row;
  },
  showSettings: function () {
    if (!Controls.panel) return;
    Controls.panel.querySelectorAll('input').forEach(function (input) {
      var v = Controls.settings[input.dataset.key];
      input.value = v;
      input.nextElementSibling.textContent = Controls.speedText(v);
    });
  },
  build: function () {
    var style = document.createElement('style');
    style.textContent =
      '#hands { position: fixed; left: 8px; bottom: 8px; display: flex; gap: 6px; z-index: 1;' +
      ' font: 13px/1.3 sans-serif; }' +
      '#hands button { font: inherit; color: #ccc; background: rgba(40, 40, 40, 0.6);' +
      ' border: 1px solid #555; border-radius: 3px; padding: 3px 8px; cursor: pointer; opacity: 0.45; }' +
      '#hands button:hover, #hands button:focus-visible { opacity: 1; }' +
      '#hands:not(.touch) .touch-only { display: none; }' +
      '#hands.touch { bottom: auto; justify-content: space-evenly; align-items: center; gap: 0; }' +
      '#hands.touch button { opacity: 0.8; font-size: 15px; min-width: 56px; min-height: 44px; padding: 4px; }' +
      '#settings-panel { position: fixed; left: 8px; bottom: 44px; z-index: 2; padding: 8px 10px;' +
      ' background: rgba(20, 20, 20, 0.92); color: #ddd; border: 1px solid #555; border-radius: 4px;' +
      ' font: 13px/1.9 sans-serif; }' +
      '#settings-panel label { display: block; white-space: nowrap; }' +
      '#settings-panel input { vertical-align: middle; width: 120px; }' +
      '#panel #hands, #panel #settings-panel { position: static; }' +
      '#panel #hands.touch { gap: 6px; }' +
      '#panel #hands button { opacity: 1; color: #e8eaf2; background: #22304f; border-color: #3d5080;' +
      ' border-radius: 4px; padding: 4px 10px; }' +
      '#panel #hands.touch button { min-width: 44px; }' +
      '#typing { position: fixed; left: -200px; top: 0; width: 100px; opacity: 0; }' +
      'html, body, #screen { touch-action: none; -webkit-user-select: none; user-select: none; }';
    document.head.appendChild(style);
    // Nothing under the fingers scrolls or zooms.
    var viewport = document.querySelector('meta[name=viewport]');
    if (viewport) viewport.content = 'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no, viewport-fit=cover';

    var hands = document.createElement('div');
    hands.id = 'hands';
    var esc = Controls.button('Esc', 'Esc: ends the game, leaves a screen', function () { Controls.key('Escape'); });
    var sound = Controls.button('Sound', 'S: the sound off and on in play', function () { Controls.key('s'); });
    var full = Controls.button('Full', 'Fullscreen', function () { Page.toggleFullscreen(); });
    var gear = Controls.button('Settings', 'Mouse and pad speed, volume', function () {
      Controls.panel.hidden = !Controls.panel.hidden;
    });
    esc.className = sound.className = full.className = 'touch-only';
    var row = document.getElementById('controls');
    // The page's own Fullscreen button serves fingers too, where there is one.
    if (document.getElementById('fullscreen')) hands.append(esc, sound, gear);
    else hands.append(esc, sound, full, gear);
    (row || document.body).appendChild(hands);
    Controls.hands = hands;

    var panel = document.createElement('div');
    panel.id = 'settings-panel';
    panel.hidden = true;
    panel.append(
      Controls.slider('mouseSpeed', 'Mouse speed', 0.1, 4, 0.05),
      Controls.slider('padSpeed', 'Pad speed', 0.1, 1, 0.05),
      Controls.slider('padDeadZone', 'Pad dead zone', 0, 0.9, 0.05),
      Controls.slider('volume', 'Volume', 0, 100, 1));
    var side = document.getElementById('panel');
    var before = document.getElementById('how-to-play');
    if (side && before) side.insertBefore(panel, before);
    else if (side) side.appendChild(panel);
    else document.body.appendChild(panel);
    Controls.panel = panel;

    var input = document.createElement('input');
    input.id = 'typing';
    input.type = 'text';
    input.autocomplete = 'off';
    input.autocapitalize = 'characters';
    input.setAttribute('aria-label', 'Your name');
    input.addEventListener('input', Controls.typed);
    document.body.appendChild(input);
    Controls.input = input;
  },

  start: function () {
    Controls.applySettings();
    Controls.layout();
  },
};

(function () {
  Controls.loadSettings();
  Controls.build();
  var started = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    if (started) started();
    Controls.start();
  };
  window.addEventListener('resize', Controls.layout);
  document.addEventListener('fullscreenchange', Controls.layout);
  window.addEventListener('keyup', Controls.keyUp);
  window.addEventListener('gamepaddisconnected', Controls.padGone);
  var opts = { passive: false };
  document.addEventListener('touchstart', Controls.touchStart, opts);
  document.addEventListener('touchmove', Controls.touchMove, opts);
  document.addEventListener('touchend', Controls.touchEnd, opts);
  document.addEventListener('touchcancel', Controls.touchCancel, opts);
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) Controls.showHands(true);
  setInterval(Controls.watchScreen, 250);
  Controls.watchPads();
  window.snarlwyrmControls = Controls;
})();
