// The page's settings, after page.js (a --pre-js, in the module's scope): the mouse's
// speed, a finger's, the pad's speed and dead zone, the volume and the picture's look,
// kept in the page's storage and set in a small panel; the module takes them
// (machine/web/player_settings.cpp, picture.js), and the picture's size on the page, which
// the mouse's speed follows.
'use strict';

var Settings = {
  STORE: 'snarlwyrm-settings',
  // The touch speed is the finger's own: at 1 a swipe across a third of the screen's
  // shorter side crosses the field, which a thumb does without moving the hand (touch.js).
  // The picture's look is the window's `scale` (picture.js).
  settings: { mouseSpeed: 1, touchSpeed: 1, padSpeed: 1, padDeadZone: 0.2, volume: 100, scale: 'sharp' },
  panel: null,
  load: function () {
    try {
      var kept = JSON.parse(localStorage.getItem(Settings.STORE) || '{}');
      for (var k in Settings.settings) {
        if (typeof kept[k] === 'number' && isFinite(kept[k]) && typeof Settings.settings[k] === 'number') Settings.settings[k] = kept[k];
      }
      if (Picture.NAMES.indexOf(kept.scale) >= 0) Settings.settings.scale = kept.scale;
    } catch (error) {
      // No storage (a private window that forbids it): the settings last as the page does.
    }
  },
  save: function () {
    try {
      localStorage.setItem(Settings.STORE, JSON.stringify(Settings.settings));
    } catch (error) {}
  },
  apply: function () {
    if (!Page.ready) return;
    var s = Settings.settings;
    Module._snarl_settings(s.mouseSpeed, s.padSpeed, s.padDeadZone, s.volume | 0);
    Picture.setMode(s.scale);
    Settings.show();
  },
  // [ or ] changed the speed while playing: kept, and said in the tab's title for a while.
  noteTimer: 0,
  mouseSpeedChanged: function (speed) {
    Settings.settings.mouseSpeed = speed;
    Settings.save();
    Settings.show();
    document.title = 'Snarlwyrm - Mouse speed ' + Settings.speedText(speed) + '  ([ slower, ] faster)';
    clearTimeout(Settings.noteTimer);
    Settings.noteTimer = setTimeout(function () { document.title = 'Snarlwyrm'; }, 3000);
  },
  speedText: function (v) {
    return String(Math.round(v * 100) / 100);
  },
  // The machine is told the picture's size on the page, which the mouse's speed follows.
  layout: function () {
    var c = Page.canvas;
    if (Page.ready) {
      var r = c.getBoundingClientRect();
      Module._snarl_picture_size(r.width || 0, r.height || 0);
    }
  },

  slider: function (key, label, min, max, step) {
    var id = 'setting-' + key;
    var name = document.createElement('label');
    name.htmlFor = id;
    name.textContent = label;
    var input = document.createElement('input');
    input.type = 'range';
    input.id = id;
    input.min = min;
    input.max = max;
    input.step = step;
    input.dataset.key = key;
    var value = document.createElement('output');
    value.htmlFor = id;
    input.addEventListener('input', function () {
      Settings.settings[key] = Number(input.value);
      Settings.save();
      Settings.apply();
    });
    Settings.letGoAfterPointer(input);
    Settings.panel.append(name, input, value);
  },
  // A control worked with the mouse or a finger gives the keys back to the game when it
  // is let go (the arrows would go on moving it); from the keyboard it keeps them, to be
  // left with Tab.
  letGoAfterPointer: function (control) {
    var byPointer = false;
    control.addEventListener('pointerdown', function () { byPointer = true; });
    control.addEventListener('keydown', function () { byPointer = false; });
    control.addEventListener('change', function () {
      if (byPointer) control.blur();
    });
  },
  choice: function (key, label, options) {
    var id = 'setting-' + key;
    var name = document.createElement('label');
    name.htmlFor = id;
    name.textContent = label;
    var select = document.createElement('select');
    select.id = id;
    select.dataset.key = key;
    options.forEach(function (o) {
      var option = document.createElement('option');
      option.value = o[0];
      option.textContent = o[1];
      select.appendChild(option);
    });
    select.addEventListener('change', function () {
      Settings.settings[key] = select.value;
      Settings.save();
      Settings.apply();
    });
    Settings.letGoAfterPointer(select);
    Settings.panel.append(name, select);
  },
  show: function () {
    if (!Settings.panel) return;
    Settings.panel.querySelectorAll('input, select').forEach(function (input) {
      var v = Settings.settings[input.dataset.key];
      input.value = v;
      if (input.type === 'range') input.nextElementSibling.textContent = Settings.speedText(v);
    });
  },
  // The panel (shell.html's #settings-panel) and the button that opens it.
  build: function () {
    var panel = document.getElementById('settings-panel');
    Settings.panel = panel;
    Settings.slider('mouseSpeed', 'Mouse speed', 0.1, 4, 0.05);
    Settings.slider('touchSpeed', 'Touch speed', 0.25, 4, 0.05);
    Settings.slider('padSpeed', 'Pad speed', 0.1, 1, 0.05);
    Settings.slider('padDeadZone', 'Pad dead zone', 0, 0.9, 0.05);
    Settings.slider('volume', 'Volume', 0, 100, 1);
    Settings.choice('scale', 'Picture', [['sharp', 'Sharp'], ['integer', 'Whole pixels'], ['crt', 'CRT']]);
    var button = document.getElementById('settings');
    button.addEventListener('click', function (e) {
      e.preventDefault();
      Page.gesture();
      panel.hidden = !panel.hidden;
      button.setAttribute('aria-expanded', panel.hidden ? 'false' : 'true');
      if (!panel.hidden && panel.scrollIntoView) panel.scrollIntoView({ block: 'nearest' });
    });
  },
};

(function () {
  Settings.load();
  Settings.build();
  var started = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    if (started) started();
    Settings.apply();
    Settings.layout();
  };
  window.addEventListener('resize', Settings.layout);
  document.addEventListener('fullscreenchange', Settings.layout);
  window.snarlwyrmSettings = Settings;
})();
