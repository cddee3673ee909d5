// The page's recordings (machine/web/recorder.cpp records every session): after each
// game and at the end, a link to download the session's recording, named with the day
// and the session's best score (snarlwyrm-2026-12-26-04210.rec); the last few sessions
// kept in the browser's storage, with a small list to download them again. Runs after
// page.js (a --pre-js), in its scope.
'use strict';

var Recordings = {
  kept: 5,
  storageKey: 'snarlwyrm-recordings',
  sessionId: String(Date.now()),
  link: null,
  list: null,
  urls: [],

  fileName: function () {
    var day = String(Module._snarl_recording_date());
    var score = String(Module._snarl_recording_score());
    while (score.length < 5) score = '0' + score;
    return 'snarlwyrm-' + day.slice(0, 4) + '-' + day.slice(4, 6) + '-' + day.slice(6, 8) + '-' + score + '.rec';
  },
  text: function () {
    return UTF8ToString(Module._snarl_recording(), Module._snarl_recording_size());
  },
  url: function (text) {
    var u = URL.createObjectURL(new Blob([text], { type: 'application/octet-stream' }));
    Recordings.urls.push(u);
    while (Recordings.urls.length > 2 * Recordings.kept + 2) URL.revokeObjectURL(Recordings.urls.shift());
    return u;
  },

  stored: function () {
    try {
      var list = JSON.parse(localStorage.getItem(Recordings.storageKey) || '[]');
      return Array.isArray(list) ? list : [];
    } catch (error) {
      return [];
    }
  },
  // This session's recording replaces its earlier self; the oldest beyond the few go.
  keep: function (name, text) {
    var list = Recordings.stored().filter(function (r) { return r.id !== Recordings.sessionId; });
    list.unshift({ id: Recordings.sessionId, name: name, text: text });
    while (list.length) {
      try {
        localStorage.setItem(Recordings.storageKey, JSON.stringify(list.slice(0, Recordings.kept)));
        break;
      } catch (error) {
        list.pop(); // the storage is full: keep fewer
      }
    }
  },

  showList: function () {
    var list = Recordings.stored();
    var box = Recordings.list;
    box.hidden = list.length === 0;
    var items = box.querySelector('ul');
    items.textContent = '';
    list.forEach(function (r) {
      var a = document.createElement('a');
      a.textContent = r.name;
      a.download = r.name;
      a.href = Recordings.url(r.text);
      var li = document.createElement('li');
      li.appendChild(a);
      items.appendChild(li);
    });
  },

  // A game has ended, or the whole session (recorder.cpp).
  ready: function (sessionEnded) {
    var name = Recordings.fileName();
    var text = Recordings.text();
    Recordings.link.download = name;
    Recordings.link.href = Recordings.url(text);
    Recordings.link.title = name + (sessionEnded ? '' : ' (the session so far)');
    Recordings.link.hidden = false;
    Recordings.keep(name, text);
    Recordings.showList();
  },

  setUp: function () {
    var style = document.createElement('style');
    style.textContent =
      '#recording, #recordings { color: #ccc; background: rgba(40, 40, 40, 0.6); border: 1px solid #555;' +
      ' border-radius: 3px; padding: 3px 8px; }' +
      '#recording { opacity: 1; text-decoration: none; }' +
      '#recordings { opacity: 0.45; } #recordings[open], #recordings:hover { opacity: 1; }' +
      '#recordings summary { cursor: pointer; } #recordings ul { margin: 4px 0 0; padding-left: 16px; }' +
      '#recordings a { color: #ccc; }';
    document.head.appendChild(style);
    var controls = document.getElementById('controls');
    var link = document.createElement('a');
    link.id = 'recording';
    link.textContent = 'Download the recording';
    link.hidden = true;
    controls.insertBefore(link, controls.firstChild);
    Recordings.link = link;
    var box = document.createElement('details');
    box.id = 'recordings';
    box.innerHTML = '<summary>Recordings</summary><ul></ul>';
    controls.appendChild(box);
    Recordings.list = box;
    Recordings.showList();
  },
};

Page.recordingReady = Recordings.ready;
// The tests compare the screen at every retrace with the headless runner's.
Page.wantsFrameHashes = /[?&]frame-hashes(&|$)/.test(location.search);
Page.frameHashes = function () {
  return UTF8ToString(Module._snarl_frame_hashes(), Module._snarl_frame_hashes_size());
};
Page.recordingText = Recordings.text;
Page.recordingName = Recordings.fileName;
// The game's file as it is now, in base64.
Page.gameFile = function (name) {
  var bytes = FS.readFile(GAME_DIR + '/' + name);
  var text = '';
  for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
Recordings.setUp();
