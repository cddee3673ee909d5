// The page's recordings (machine/web/recorder.cpp records every session): after each
// game and at the end, a link to download the session's recording, named with the day
// and the session's best score (snarlwyrm-2026-12-26-04210.rec); the last few sessions
// kept in the browser's storage, with a small list to download them again. The link
// gives the session as it is at the moment it is used, an entry in the table included,
// and the copy kept is brought up to date when a game ends, when the table is saved and
// when the page closes. Runs after page.js (a --pre-js), in its scope.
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

  // A game has ended, the table has been saved, or the whole session has ended
  // (recorder.cpp, store.js).
  ended: false,
  ready: function (sessionEnded) {
    if (sessionEnded) Recordings.ended = true;
    var name = Recordings.fileName();
    var text = Recordings.text();
    Recordings.offer(name, text);
    Recordings.link.hidden = false;
    Recordings.keep(name, text);
    Recordings.showList();
  },
  offer: function (name, text) {
    if (Recordings.link.download === name && Recordings.offered === text.length) return;
    Recordings.offered = text.length;
    Recordings.link.download = name;
    Recordings.link.href = Recordings.url(text);
    Recordings.link.title = name + (Recordings.ended ? '' : ' (the session so far)');
  },
  offered: -1,
  // The link about to be followed: the session up to now.
  refresh: function () {
    if (!Page.ready || Recordings.link.hidden) return;
    Recordings.offer(Recordings.fileName(), Recordings.text());
  },

  setUp: function () {
    var link = document.getElementById('recording');
    Recordings.link = link;
    // Before the browser follows it (a click, Enter on it), and as a hand comes near.
    link.addEventListener('click', Recordings.refresh);
    link.addEventListener('pointerenter', Recordings.refresh);
    link.addEventListener('focus', Recordings.refresh);
    Recordings.list = document.getElementById('recordings');
    Recordings.showList();
  },
  // The copy kept, as the page goes to the background (a phone may end it there) or
  // closes before the end of the session reached it.
  keepNow: function () {
    if (!Page.ready || Recordings.link.hidden || Recordings.ended) return;
    Recordings.keep(Recordings.fileName(), Recordings.text());
  },
};

Page.recordingReady = Recordings.ready;
Page.tableSaved = function () {
  if (!Recordings.link.hidden) Recordings.ready(false);
};
document.addEventListener('visibilitychange', function () {
  if (document.hidden) Recordings.keepNow();
});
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
