// The page's settings, after page.js (a --pre-js, in the module's scope): the mouse's
// speed, the pad's speed and dead zone and the volume, kept in the page's storage and set
// in a small panel; the module takes them (machine/web/player_settings.cpp), and the
// picture's size on the page, which the mouse's speed follows.
'use strict';

var Settings = {
  STORE: 'snarlwyrm-settings',
  settings: { mouseSpeed: 1, padSpeed: 1, padDeadZone: 0.2, volume: 100 },
  panel: null,
  load: function () {
    try {
      var kept = JSON.parse(localStorage.getItem(Settings.STORE) || '{}');
      for (var k in Settings.settings) {
        if (typeof kept[k] === 'number' && isFinite(kept[k])) Settings.settings[k] = kept[k];
      }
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
    var row = document.createElement('label');
    var value = document.createElement('output');
    var input = document.createElement('input');
    input.type = 'range';
    input.min = min;
    input.max = max;
    input.step = step;
    input.dataset.key = key;
    input.addEventListener('input', function () {
      Settings.settings[key] = Number(input.value);
      Settings.save();
      Settings.apply();
    });
    row.append(label + ' ', input, ' ', value);
    return row;
  },
  show: function () {
    if (!Settings.panel) return;
    Settings.panel.querySelectorAll('input').forEach(function (input) {
      var v = Settings.settings[input.dataset.key];
      input.value = v;
      input.nextElementSibling.textContent = Settings.speedText(v);
    });
  },
  build: function () {
    var style = document.createElement('style');
    style.textContent =
      '#settings-panel { position: fixed; left: 8px; bottom: 44px; z-index: 2; padding: 8px 10px;' +
      ' background: rgba(20, 20, 20, 0.92); color: #ddd; border: 1px solid #555; border-radius: 4px;' +
      ' font: 13px/1.9 sans-serif; }' +
      '#settings-panel label { display: block; white-space: nowrap; }' +
      '#settings-panel input { vertical-align: middle; width: 120px; }' +
      '#panel #settings-panel { position: static; }';
    document.head.appendChild(style);
    var panel = document.createElement('div');
    panel.id = 'settings-panel';
    panel.hidden = true;
    panel.append(
      Settings.slider('mouseSpeed', 'Mouse speed', 0.1, 4, 0.05),
      Settings.slider('padSpeed', 'Pad speed', 0.1, 1, 0.05),
      Settings.slider('padDeadZone', 'Pad dead zone', 0, 0.9, 0.05),
      Settings.slider('volume', 'Volume', 0, 100, 1));
    var side = document.getElementById('panel');
    var before = document.getElementById('how-to-play');
    if (side && before) side.insertBefore(panel, before);
    else if (side) side.appendChild(panel);
    else document.body.appendChild(panel);
    Settings.panel = panel;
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
