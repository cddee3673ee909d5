// The panel beside the picture: the game's name and what it is, a hint line that says
// what the game waits for now, one notice when something does not work as it should
// (the scores not kept), the buttons, and the controls for every hand (shown in the
// panel where there is room, behind "How to play" where there is not). Nothing is drawn
// into the game's picture.
'use strict';

var Panel = {
  layout: '',
  shown: '', // the hint line's text now
  stateKey: '',
  screenKey: '',
  noticeShown: false,

  // Where page.js put the panel: beside the picture, below it, or a slim bar above it.
  place: function (box) {
    var panel = document.getElementById('panel');
    panel.style.left = box.left + 'px';
    panel.style.top = box.top + 'px';
    panel.style.width = box.width + 'px';
    panel.style.height = box.height + 'px';
    if (box.layout !== Panel.layout) {
      Panel.layout = box.layout;
      document.body.classList.toggle('compact', box.layout === 'compact');
      document.body.dataset.layout = box.layout;
    }
  },

  // The game's state as the hint line tells it.
  state: function () {
    if (typeof Watch !== 'undefined' && Watch.watching()) return Page.ended ? 'watched' : 'watching';
    if (!Page.ready) return 'loading';
    if (Page.ended) return Page.exitStatus === 0 ? 'ended' : 'failed';
    var mouse = Module._snarl_mouse_state();
    // What the game marks its waits with (machine/waiting.h, by name).
    var waiting = Module._snarl_waiting();
    if (mouse & 8) return 'take-mouse';
    if (waiting === Names.Waiting.name) return 'name';
    if (waiting === Names.Waiting.date) return 'date';
    if (waiting === Names.Waiting.pause) return 'paused';
    if (waiting === Names.Waiting.key) return 'play-key';
    if (mouse & 1) {
      if (mouse & 4) return 'paused';
      if (!(mouse & 2)) return 'play-free';
      return 'play';
    }
    if (Page.frameWidth === 640) {
      // The text screens: the options, and the table.
      return Page.screenText().indexOf('O P T I O N S') >= 0 ? 'options' : 'table';
    }
    if (Page.frameWidth === 320) return 'title';
    return 'loading';
  },

  hints: {
    loading: 'Loading the game\u2026',
    title: 'Click PLAY to start. OPTIONS changes the game, SCORES shows the best twenty, QUIT (or Esc) ends it.',
    play: 'Steer with the mouse, hold the button to fire. Right button: pause. Esc: end the game. S: sound.',
    'play-free': 'Click the picture to steer with the mouse.',
    'take-mouse': 'Welcome back: click the picture (or press a key) to take the mouse and play on.',
    paused: 'Paused. A click of the right button plays on.',
    'play-key': 'The game is over: press a key.',
    options: 'Options: Up and Down pick a line, Left and Right change it, Enter on Exit goes back.',
    table: 'The best twenty. Esc goes back to the title.',
    name: 'A place in the table! Type your name (three letters), then Enter.',
    date: 'Now the date: Enter keeps it, or type another and Enter.',
    ended: 'The game has ended. "Play again" starts it anew.',
    watching: 'Watching a recording: Space pauses, Left and Right go ten seconds back and ahead, + and - change the speed, Esc ends.',
    watched: 'The recording has ended.',
    failed: 'The game stopped. "Play again" starts it anew.',
  },

  // Between the game's steps: the hint follows the state.
  update: function () {
    var state = Panel.state();
    if (state === Panel.stateKey) return;
    Panel.stateKey = state;
    Panel.setHint(Panel.hints[state] || '');
  },
  setHint: function (text) {
    if (text === Panel.shown) return;
    Panel.shown = text;
    var hint = document.getElementById('hint');
    hint.textContent = text;
    hint.title = text; // the whole of it, where the bar cuts it short
  },

  // Said once, plainly, beside the picture.
  notice: function (text) {
    if (Panel.noticeShown) return;
    Panel.noticeShown = true;
    var notice = document.getElementById('notice');
    notice.textContent = text;
    notice.hidden = false;
  },
  storeMissing: function (reason) {
    Panel.notice('Your scores will not be kept: ' + reason + '. They last until this page is closed.');
  },

  fill: function () {
    var text = document.getElementById('controls-text').content.cloneNode(true);
    // On a phone or a tablet the fingers' controls come first.
    if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
      var headings = text.querySelectorAll('h2');
      var touch = headings[headings.length - 1];
      var list = touch.nextElementSibling;
      text.insertBefore(list, text.firstElementChild);
      text.insertBefore(touch, list);
    }
    document.getElementById('how-to-play').appendChild(text.cloneNode(true));
    document.getElementById('help-controls').appendChild(text);
    var dialog = document.getElementById('help-dialog');
    document.getElementById('how').addEventListener('click', function () {
      if (dialog.showModal) dialog.showModal();
      else dialog.setAttribute('open', '');
    });
    if (location.protocol === 'file:') {
      document.getElementById('single').hidden = true;
      // Opened from a folder, a browser lets the page load none of its parts: the page
      // in one file, beside it, is the one that opens from there.
      if (document.querySelector('script[src$="index.js"]')) {
        Panel.notice('Opened from a folder, this page cannot load the game: the browser refuses its files there. ' +
          'Open snarlwyrm.html instead (the whole game in one file), or serve the folder from a web server.');
        Panel.hints.loading = 'The game cannot load from a folder: open snarlwyrm.html.';
        Panel.setHint(Panel.hints.loading);
      }
    }
  },
};

(function () {
  Panel.fill();
  Page.watchers.push(Panel.update);
})();
