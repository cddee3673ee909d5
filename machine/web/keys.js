// The keys that steer let go (page.js hands the module every key that goes down), and a
// key by its browser name for the buttons beside the picture and the phone's keyboard;
// after page.js (a --pre-js, in the module's scope).
'use strict';

var Keys = {
  up: function (e) {
    if (!Page.listening()) return;
    stringToUTF8(e.key || '', Module._snarl_key_name(), 32);
    Module._snarl_key_up();
    Page.inputCame();
  },
  // A key by its browser name, pressed and let go, as page.js gives a real one.
  press: function (name) {
    if (!Page.listening()) return;
    stringToUTF8(name, Module._snarl_key_name(), 32);
    Module._snarl_key(0);
    Module._snarl_key_up();
    Page.inputCame();
  },
};

window.addEventListener('keyup', Keys.up);
