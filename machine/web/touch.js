// Fingers on the picture, the panel's buttons for them (Esc, the sound), the phone's own
// keyboard for the name, and a card of the gestures at a finger's first visit, after
// page.js (a --pre-js, in the module's scope). What they do becomes the PC's mouse and keys in the module
// (machine/front/pads_and_keys.h), by the screen the finger met.
'use strict';

var Touch = {
  // ---- fingers on the picture -------------------------------------------------------
  // Every finger is followed by its identifier from the moment it comes down until it
  // comes up: the first one down steers (where it went down, where it is, the screen it
  // met), the next one pauses; either may come up first. A finger that comes down while
  // another still steers is a second one, whichever came up before.
  first: null,
  second: null,
  SWIPE: 30, // CSS pixels that make a swipe rather than a tap
  touchUsed: false,
  // Touches on the panel and the dialogs are theirs: they scroll it and press its buttons.
  onPicture: function (e) {
    var t = e.target;
    return !(t && t.closest && t.closest('#panel, dialog, #note'));
  },
  touchStart: function (e) {
    if (!Touch.onPicture(e)) return;
    e.preventDefault();
    Page.handUsed('touch');
    var firstTouch = !Touch.touchUsed;
    Touch.touchUsed = true;
    if (firstTouch && Touch.showGestures()) return; // this touch was only to learn how
    Page.gesture();
    if (!Page.listening()) return;
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (!Touch.first) Touch.fingerDown(t);
      else if (!Touch.second) Touch.secondDown(t);
    }
    Page.inputCame();
  },
  // Motion of the finger that steers, in the mouse's counts: at the touch speed, a swipe
  // across a third of the screen's shorter side is a motion across the picture, which
  // the mouse at its speed 1 takes across the field (the module scales by the mouse's
  // speed, so that is taken out here).
  factor: function () {
    var r = Page.canvas.getBoundingClientRect();
    var thumb = Math.min(window.innerWidth, window.innerHeight) / 3;
    var s = Settings.settings;
    if (!(thumb > 0) || !(r.width > 0) || !(s.mouseSpeed > 0)) return 1;
    return (r.width / thumb) * s.touchSpeed / s.mouseSpeed;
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
    Touch.second = { id: t.identifier, screen: Touch.first.screen };
    var p = Page.screenPoint(t.clientX, t.clientY);
    if (Touch.second.screen === Names.Screen.play) Module._snarl_button(1, 1, p[0], p[1]); // a pause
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
      var k = Touch.factor();
      Page.restX += (t.clientX - f.x) * k;
      Page.restY += (t.clientY - f.y) * k;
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
    if (!Touch.first && !Touch.second) return;
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      if (Touch.second && t.identifier === Touch.second.id) Touch.secondUp(t);
      else if (Touch.first && t.identifier === Touch.first.id) Touch.fingerUp(t);
    }
    Page.inputCame();
  },
  secondUp: function (t) {
    var second = Touch.second;
    Touch.second = null;
    if (second.screen === Names.Screen.play) {
      var q = t ? Page.screenPoint(t.clientX, t.clientY) : [0, 0];
      Module._snarl_button(1, 0, q[0], q[1]);
    }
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
    if (!Touch.first && !Touch.second) return;
    for (var i = 0; i < e.changedTouches.length; ++i) {
      var t = e.changedTouches[i];
      var f = Touch.first;
      if (f && t.identifier === f.id) {
        Touch.first = null;
        // A lift where nothing is clicked: off the buttons.
        if (f.screen === Names.Screen.play || f.screen === Names.Screen.title) Module._snarl_button(0, 0, 0, 0);
      } else if (Touch.second && t.identifier === Touch.second.id) {
        Touch.secondUp(null);
      }
    }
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

  // ---- the panel's buttons for a finger: Esc and the sound -------------------------
  build: function () {
    var wire = function (id, action) {
      document.getElementById(id).addEventListener('click', function (e) {
        e.preventDefault();
        Page.gesture();
        action();
      });
    };
    wire('esc', function () { Keys.press('Escape'); });
    wire('sound', function () { Keys.press('s'); });
    var input = document.getElementById('typing');
    input.addEventListener('input', Touch.typed);
    Touch.input = input;
  },

  // ---- a finger's first visit: the gestures, once ----------------------------------
  GESTURES_SEEN: 'snarlwyrm-gestures-seen',
  // True when the card is shown now.
  showGestures: function () {
    var card = document.getElementById('gestures');
    if (!card || card.open || !card.showModal) return false;
    try {
      if (localStorage.getItem(Touch.GESTURES_SEEN)) return false;
    } catch (error) {
      return false; // no storage to remember it in: not shown at every visit
    }
    // Remembered as it is put away (Got it, or Esc), not when its close is told later:
    // a page reloaded at once must know.
    var seen = function () {
      try {
        localStorage.setItem(Touch.GESTURES_SEEN, '1');
      } catch (error) {}
    };
    card.querySelector('form').addEventListener('submit', seen, { once: true });
    card.addEventListener('cancel', seen, { once: true });
    card.addEventListener('close', seen, { once: true });
    card.showModal();
    return true;
  },
};

(function () {
  Touch.build();
  var opts = { passive: false };
  document.addEventListener('touchstart', Touch.touchStart, opts);
  document.addEventListener('touchmove', Touch.touchMove, opts);
  document.addEventListener('touchend', Touch.touchEnd, opts);
  document.addEventListener('touchcancel', Touch.touchCancel, opts);
  if (Page.hand === 'touch') Touch.showGestures();
  setInterval(Touch.watchScreen, 250);
})();
