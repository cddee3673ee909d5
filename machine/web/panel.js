// The panel beside the picture (shell.html lays it out): the game's name and what it is,
// a hint line that says what the game waits for now, in the words of the hand that last
// played (mouse and keys, a finger, a pad), one notice when something does not work as
// it should (the scores not kept), the buttons, and the controls for every hand (shown in
// the panel where there is room, behind "How to play" where there is not). Nothing is
// drawn into the game's picture.
'use strict';

var Panel = {
  shown: '', // the hint line's text now
  stateKey: '',
  noticeShown: false,

  // The game's state as the hint line tells it.
  state: function () {
    if (typeof Watch !== 'undefined' && Watch.watching()) return Page.ended ? 'watched' : 'watching';
    if (!Page.ready) return 'loading';
    if (Page.ended) return Page.exitStatus === 0 ? 'ended' : 'failed';
    var mouse = Module._snarl_mouse_state();
    // What the game marks its waits with (machine/waiting.h, by name).
    var waiting = Module._snarl_waiting();
    if (!(mouse & 1) || (mouse & 2)) Page.lockLost = false; // play over, or the mouse taken back
    if (mouse & 8) return Page.lockLost ? 'lock-lost' : 'take-mouse';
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

  // What each state asks, for each hand: `mouse` (and the keys), `touch` and `pad`; a
  // hand without words of its own for a state has the mouse's. Where the window has a note
  // for the same wait, the mouse's words are the note's (Names.NoteText, from the one list
  // of the window's and the page's texts, machine/front/notes.h).
  hints: {
    loading: { mouse: 'Loading the game\u2026' },
    title: {
      mouse: 'Click PLAY to start. OPTIONS changes the game, SCORES shows the best twenty, QUIT (or Esc) ends it.',
      touch: 'Tap PLAY to start. OPTIONS changes the game, SCORES shows the best twenty, QUIT ends it.',
      pad: 'Press A on PLAY to start (the D-pad moves between the buttons). OPTIONS changes the game, SCORES shows the best twenty, QUIT (or Back) ends it.',
    },
    play: {
      mouse: 'Steer with the mouse, hold the button to fire. Right button: pause. Esc: end the game. S: sound.',
      touch: 'Slide a finger anywhere on the picture to steer; it fires while it is down. A tap of a second finger pauses. Esc beside the picture ends the game.',
      pad: 'Steer with the stick or the D-pad, fire with A or the right trigger. Start pauses, Back ends the game.',
    },
    'play-free': { mouse: 'Click the picture to steer with the mouse.' },
    'lock-lost': {
      mouse: 'Paused, the mouse yours again. ' + Names.NoteText.takeMouse + '; Esc (or the Esc button) ends the game.',
      pad: 'Paused: the mouse is yours. Press a button to play on; Back ends the game.',
    },
    'take-mouse': {
      mouse: 'Welcome back. ' + Names.NoteText.takeMouse + ' (or press a key).',
      touch: 'Welcome back: tap the picture to play on.',
      pad: 'Welcome back: press a button to play on.',
    },
    paused: {
      mouse: Names.NoteText.paused + ' to play on.',
      touch: 'Paused. A tap plays on.',
      pad: 'Paused. Start plays on.',
    },
    'play-key': {
      mouse: 'The game is over. ' + Names.NoteText.pressKey + '.',
      touch: 'The game is over: tap the picture.',
      pad: 'The game is over: press a button.',
    },
    options: {
      mouse: 'Options: Up and Down pick a line, Left and Right change it, Enter on Exit goes back.',
      touch: 'Options: swipe up or down to pick a line, left or right to change it; a tap on Exit goes back.',
      pad: 'Options: the D-pad picks a line (up, down) and changes it (left, right); A on Exit goes back.',
    },
    table: {
      mouse: 'The best twenty. Esc goes back to the title.',
      touch: 'The best twenty. A tap goes back to the title.',
      pad: 'The best twenty. Any button goes back to the title.',
    },
    name: {
      mouse: 'A place in the table! ' + Names.NoteText.name + '.',
      touch: 'A place in the table! Tap the picture for the keyboard, type your name (three letters), then Enter.',
      pad: 'A place in the table! Up and Down change a letter, Left and Right move, A when it is done.',
    },
    date: {
      mouse: Names.NoteText.date + '.',
      pad: 'Now the date: A keeps it.',
    },
    ended: {
      mouse: 'The game has ended. "Play again" starts it anew.',
      pad: 'The game has ended. A (or Start) plays again.',
    },
    watching: { mouse: 'Watching a recording: Space pauses, Left and Right go ten seconds back and ahead, + and - change the speed, Esc ends.' },
    watched: { mouse: 'The recording has ended.' },
    failed: { mouse: 'The game stopped. "Play again" starts it anew.' },
  },
  hintFor: function (state, hand) {
    var words = Panel.hints[state];
    if (!words) return '';
    return words[hand] || words.mouse;
  },

  // Between the game's steps: the hint follows the state and the hand.
  update: function () {
    var key = Panel.state() + ' ' + Page.hand;
    if (key === Panel.stateKey) return;
    Panel.stateKey = key;
    Panel.setHint(Panel.hintFor(Panel.state(), Page.hand));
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
    Panel.say(text);
  },
  // Said now, in place of what the notice said before.
  say: function (text) {
    var notice = document.getElementById('notice');
    notice.textContent = text;
    notice.hidden = false;
  },
  storeMissing: function (reason) {
    Panel.notice('Your scores will not be kept: ' + reason + '. They last until this page is closed.');
  },

  fill: function () {
    var dialog = document.getElementById('help-dialog');
    document.getElementById('help-controls').appendChild(document.getElementById('how-to-play').cloneNode(true)).removeAttribute('id');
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
        Panel.hints.loading = { mouse: 'The game cannot load from a folder: open snarlwyrm.html.' };
        Panel.setHint(Panel.hints.loading.mouse);
      }
    }
  },
};

(function () {
  Panel.fill();
  Page.watchers.push(Panel.update);
})();
