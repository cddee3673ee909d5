// Fingers on the picture and the buttons beside it (Esc, the sound, fullscreen, the
// settings), and the phone's own keyboard for the name, after page.js (a --pre-js, in the
// module's scope). What they do becomes the PC's mouse and keys in the module
// (machine/front/pads_and_keys.h), by the screen the finger met.
'use strict';

var Touch = {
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
    if (!Touch.onPicture(e)) return;
    e.preventDefault();
    Touch.touchUsed = true;
    Touch.showHands(true);
    Page.gesture();
    if (!Page.listening()) return;
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (!Touch.first) Touch.fingerDown(t);
      else if (!Touch.second) Touch.secondDown(t);
    }
    Page.inputCame();
  },
  fingerDown: function (t) {
    var screen = Module._snarl_screen();
    var f = { id: t.identifier, x0: t.clientX, y0: t.clientY, x: t.clientX, y: t.clientY, screen: screen };
    Touch.first = f;
    var p = Page.screenPoint(t.clientX, t.clientY);
    if (screen === Names.Screen.title || screen === Names.Screen.play) {
      // The menu: a press where the finger lands. Play: the finger fires while it is down.
      Module._snarl_pointer_move(p[0], p[1], 0, 0);
      Module._snarl_button(0, 1, p[0], p[1]);
    } else if (screen === Names.Screen.field) {
      Touch.typing(true); // the phone's keyboard for the name
    }
  },
  secondDown: function (t) {
    Touch.second = { id: t.identifier };
    var p = Page.screenPoint(t.clientX, t.clientY);
    if (Touch.first.screen === Names.Screen.play) Module._snarl_button(1, 1, p[0], p[1]); // a pause
  },
  touchMove: function (e) {
    if (!Touch.first) return;
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (t.identifier !== Touch.first.id) continue;
      var f = Touch.first;
      var p = Page.screenPoint(t.clientX, t.clientY);
      // In play the finger steers by its motion, as on a touchpad.
      Page.restX += t.clientX - f.x;
      Page.restY += t.clientY - f.y;
      f.x = t.clientX;
      f.y = t.clientY;
      var dx = Math.trunc(Page.restX), dy = Math.trunc(Page.restY);
      Page.restX -= dx;
      Page.restY -= dy;
      if (f.screen === Names.Screen.title || f.screen === Names.Screen.play) {
        Module._snarl_pointer_move(p[0], p[1], dx, dy);
        Page.inputCame();
      }
    }
  },
  touchEnd: function (e) {
    if (!Touch.first) return;
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (Touch.second && t.identifier === Touch.second.id) {
        if (Touch.first.screen === Names.Screen.play) {
          var q = Page.screenPoint(t.clientX, t.clientY);
          Module._snarl_button(1, 0, q[0], q[1]);
        }
        Touch.second = null;
      } else if (t.identifier === Touch.first.id) {
        Touch.fingerUp(t);
      }
    }
    Page.inputCame();
  },
  fingerUp: function (t) {
    var f = Touch.first;
    Touch.first = null;
    var p = Page.screenPoint(t.clientX, t.clientY);
    var dx = t.clientX - f.x0, dy = t.clientY - f.y0;
    var swipe = Math.max(Math.abs(dx), Math.abs(dy)) >= Touch.SWIPE;
    switch (f.screen) {
      case Names.Screen.title:
      case Names.Screen.play:
        Module._snarl_button(0, 0, p[0], p[1]);
        break;
      case Names.Screen.text:
        // The options: a swipe is an arrow, a tap is Enter (and the table leaves at a tap).
        var pad = !swipe ? 'a' : Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up');
        Module._snarl_pad_button(Names.PadButton[pad], 1);
        Module._snarl_pad_button(Names.PadButton[pad], 0);
        break;
      case Names.Screen.pause:
      case Names.Screen.key_wait:
        // The pause ends at a tap, as at a click; the end of a game waits for a key.
        Module._snarl_pad_button(Names.PadButton.start, 1);
        Module._snarl_pad_button(Names.PadButton.start, 0);
        break;
      default:
        break;
    }
  },
  touchCancel: function (e) {
    if (!Touch.first) return;
    var f = Touch.first;
    Touch.first = null;
    if (f.screen === Names.Screen.play || f.screen === Names.Screen.title) {
      Module._snarl_button(0, 0, 0, 0); // a lift where nothing is clicked: off the buttons
    }
    if (Touch.second && f.screen === Names.Screen.play) Module._snarl_button(1, 0, 0, 0);
    Touch.second = null;
    Page.inputCame();
  },

  // ---- the phone's keyboard for the name and the date -------------------------------
  input: null,
  typing: function (on) {
    var input = Touch.input;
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
    var text = Touch.input.value;
    Touch.input.value = '';
    for (var i = 0; i < text.length; ++i) Keys.press(text[i]);
  },
  watchScreen: function () {
    if (!Page.listening()) return;
    var screen = Module._snarl_screen();
    if (Touch.input && document.activeElement === Touch.input && screen !== Names.Screen.field) {
      Touch.typing(false);
    }
  },

  // ---- beside the picture: the buttons ------------------------------------------------
  hands: null,
  handsShown: false,
  // On a touch screen the buttons stand beside the picture, which leaves them room.
  showHands: function (on) {
    if (Touch.handsShown === on || !Touch.hands) return;
    Touch.handsShown = on;
    Touch.hands.className = on ? 'touch' : '';
    document.body.classList.toggle('touch-hands', on);
    if (Page.layout) Page.layout();
    Settings.layout();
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
      '#panel #hands { position: static; }' +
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
    var esc = Touch.button('Esc', 'Esc: ends the game, leaves a screen', function () { Keys.press('Escape'); });
    var sound = Touch.button('Sound', 'S: the sound off and on in play', function () { Keys.press('s'); });
    var full = Touch.button('Full', 'Fullscreen', function () { Page.toggleFullscreen(); });
    var gear = Touch.button('Settings', 'Mouse and pad speed, volume', function () {
      Settings.panel.hidden = !Settings.panel.hidden;
    });
    esc.className = sound.className = full.className = 'touch-only';
    var row = document.getElementById('controls');
    // The page's own Fullscreen button serves fingers too, where there is one.
    if (document.getElementById('fullscreen')) hands.append(esc, sound, gear);
    else hands.append(esc, sound, full, gear);
    (row || document.body).appendChild(hands);
    Touch.hands = hands;

    var input = document.createElement('input');
    input.id = 'typing';
    input.type = 'text';
    input.autocomplete = 'off';
    input.autocapitalize = 'characters';
    input.setAttribute('aria-label', 'Your name');
    input.addEventListener('input', Touch.typed);
    document.body.appendChild(input);
    Touch.input = input;
  },
};

(function () {
  Touch.build();
  var opts = { passive: false };
  document.addEventListener('touchstart', Touch.touchStart, opts);
  document.addEventListener('touchmove', Touch.touchMove, opts);
  document.addEventListener('touchend', Touch.touchEnd, opts);
  document.addEventListener('touchcancel', Touch.touchCancel, opts);
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) Touch.showHands(true);
  setInterval(Touch.watchScreen, 250);
})();
