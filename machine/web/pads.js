// Gamepads in the page, after page.js (a --pre-js, in the module's scope): the Gamepad
// API's pads with the standard mapping, their buttons, left stick and right trigger handed
// to the module, which makes them the PC's mouse and keys (machine/front/pads_and_keys.h).
'use strict';

var Pads = {
  // The standard mapping's buttons that mean something here, by the module's names.
  buttons: [[0, 'a'], [1, 'b'], [2, 'x'], [3, 'y'], [8, 'back'], [9, 'start'],
    [12, 'up'], [13, 'down'], [14, 'left'], [15, 'right']],
  pads: {},
  timer: 0,
  // A pad is looked for twice a second; once one is there, at every 8 ms, from before the
  // game is ready too, so that a press just after it is not missed for half a second.
  watch: function () {
    var polling = Pads.poll();
    Pads.timer = setTimeout(Pads.watch, polling ? 8 : 500);
  },
  poll: function () {
    if (!navigator.getGamepads) return false;
    var list = navigator.getGamepads() || [];
    if (!Page.listening()) {
      if (Page.ended) return Pads.afterTheEnd();
      for (var j = 0; j < list.length; ++j) if (list[j] && list[j].connected) return true;
      return false;
    }
    var any = false, sent = false, touched = false;
    for (var i = 0; i < list.length; ++i) {
      var pad = list[i];
      if (!pad || !pad.connected) continue;
      any = true;
      var was = Pads.pads[pad.index] || { buttons: {}, x: 0, y: 0, fire: false };
      Pads.pads[pad.index] = was;
      Pads.buttons.forEach(function (entry) {
        var b = pad.buttons[entry[0]];
        var down = !!(b && (b.pressed || b.value > 0.5));
        if (down !== !!was.buttons[entry[1]]) {
          if (down) touched = true;
          was.buttons[entry[1]] = down;
          Module._snarl_pad_button(Names.PadButton[entry[1]], down ? 1 : 0);
          sent = true;
        }
      });
      // The right trigger: down past a third of its travel, up again under a quarter.
      var t = pad.buttons[7] ? pad.buttons[7].value : 0;
      var fire = was.fire ? t > 0.25 : t > 0.34;
      if (fire !== was.fire) {
        touched = true;
        was.fire = fire;
        Module._snarl_pad_button(Names.PadButton.fire, fire ? 1 : 0);
        sent = true;
      }
      var x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      if (x !== was.x || y !== was.y) {
        // A stick told again as play goes on is no new hand at it.
        if (was.x === was.x) touched = true;
        was.x = x;
        was.y = y;
        Module._snarl_pad_stick(x, y);
        sent = true;
      }
    }
    if (touched) Page.handUsed('pad');
    if (sent) {
      Page.gesture();
      Page.inputCame();
    }
    return any;
  },
  // The program has ended: A or Start, pressed anew, plays again, as "Play again" does.
  afterTheEnd: function () {
    if (!Page.ended) return false;
    var list = navigator.getGamepads() || [];
    var any = false;
    for (var i = 0; i < list.length; ++i) {
      var pad = list[i];
      if (!pad || !pad.connected) continue;
      any = true;
      var was = Pads.pads[pad.index] || { buttons: {} };
      Pads.pads[pad.index] = was;
      [[0, 'a'], [9, 'start']].forEach(function (entry) {
        var b = pad.buttons[entry[0]];
        var down = !!(b && (b.pressed || b.value > 0.5));
        var before = was.buttons[entry[1]];
        was.buttons[entry[1]] = down;
        if (down && before === false) {
          Page.handUsed('pad');
          Page.again();
        }
      });
    }
    return any;
  },
  gone: function (e) {
    var was = Pads.pads[e.gamepad.index];
    if (!was || !Page.listening()) return;
    delete Pads.pads[e.gamepad.index];
    for (var name in was.buttons) if (was.buttons[name]) Module._snarl_pad_button(Names.PadButton[name], 0);
    if (was.fire) Module._snarl_pad_button(Names.PadButton.fire, 0);
    Module._snarl_pad_stick(0, 0);
    Page.inputCame();
  },
};

(function () {
  window.addEventListener('gamepaddisconnected', Pads.gone);
  Pads.watch();
})();
