// The page's side of the hall of fame, where the page is served by snarlwyrm-hall: the best
// entries with Watch (in the page's own watcher), and after a game that made the table, a
// button that sends its recording and says what is sent and then the outcome. Nothing is
// sent unless the player asks. Every text from the hall is shown as text, never as HTML.
// Runs after recorder.js and watch.js (a --pre-js), in their scope.
'use strict';

var Hall = {
  api: 'api/',
  section: null,
  list: null,
  send: null,
  line: null,
  sentText: null,

  el: function (tag, text, attributes) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    for (var k in attributes || {}) e.setAttribute(k, attributes[k]);
    return e;
  },

  // The best entries, each with its Watch link.
  show: function (hall) {
    Hall.section.hidden = false;
    Hall.section.querySelector('#hall-means').textContent = hall.verified_means;
    var list = Hall.list;
    list.textContent = '';
    if (!hall.entries.length) list.appendChild(Hall.el('li', 'No verified entries yet.'));
    hall.entries.forEach(function (e) {
      var li = Hall.el('li');
      li.appendChild(Hall.el('span', String(e.rank) + '.', { class: 'hall-rank' }));
      li.appendChild(Hall.el('span', e.name, { class: 'hall-name' }));
      li.appendChild(Hall.el('span', String(e.score), { class: 'hall-score' }));
      li.appendChild(Hall.el('span', 'level ' + e.level + ', ' + e.date, { class: 'hall-when' }));
      var watch = Hall.el('a', 'Watch', {
        class: 'hall-watch',
        href: '?watch=' + encodeURIComponent(Hall.api + 'recordings/' + Number(e.recording) + '.rec'),
        title: 'Watch the game that made this entry, as it was played (verified ' + e.verified_at + ', version ' + e.game_version + ')',
      });
      li.appendChild(watch);
      list.appendChild(li);
    });
  },

  refresh: function () {
    return fetch(Hall.api + 'hall', { credentials: 'same-origin', cache: 'no-cache' })
      .then(function (r) {
        var type = r.headers.get('Content-Type') || '';
        if (!r.ok || type.indexOf('application/json') !== 0) throw new Error('no hall here');
        return r.json();
      })
      .then(Hall.show)
      .catch(function () { Hall.section.hidden = true; });
  },

  say: function (text) {
    Hall.line.textContent = text;
    Hall.line.hidden = false;
    if (Hall.roomy && !Hall.roomy.matches) Panel.say(text); // the bar's notice says it too
  },

  // The recording's state until it is decided.
  follow: function (id, tries) {
    return fetch(Hall.api + 'recordings/' + Number(id), { cache: 'no-store' })
      .then(function (r) { return r.json(); })
      .then(function (s) {
        if (s.state === 'queued') {
          if (tries > 240) return Hall.say('Sent; the hall has not verified it yet. Its state: ' + Hall.api + 'recordings/' + Number(id));
          return new Promise(function (done) { setTimeout(done, 500); }).then(function () { return Hall.follow(id, tries + 1); });
        }
        Hall.send.hidden = true; // sent, and decided
        if (s.state === 'verified') {
          var made = s.entries.map(function (e) {
            return e.name + ' ' + e.score + ' (place ' + e.place + ' in the table, ' + e.hall_rank + ' in the hall)';
          });
          Hall.say('Verified: ' + (made.length ? made.join('; ') : 'the game made no entry') + '.');
        } else {
          Hall.say('Refused: ' + s.reason + '.');
        }
        return Hall.refresh();
      });
  },

  sendRecording: function () {
    var text = Hall.sentText;
    if (!text) return;
    Hall.send.disabled = true;
    Hall.say('Sending ' + text.length + ' bytes: the inputs of this session and the high-score table it began with…');
    fetch(Hall.api + 'recordings', {
      method: 'POST', body: text, credentials: 'same-origin',
      headers: { 'Content-Type': 'application/octet-stream' },
    })
      .then(function (r) { return r.json().then(function (s) { return { ok: r.ok, s: s }; }); })
      .then(function (a) {
        if (!a.ok) return Hall.say('Not sent: ' + a.s.reason + '.');
        Hall.say('Sent; the hall is replaying it…');
        return Hall.follow(a.s.id, 0);
      })
      .catch(function (error) {
        Hall.send.disabled = false;
        Hall.say('Not sent: the hall cannot be reached (' + error.message + ').');
      });
  },

  // Back from the table after a game whose entry made it: the button to send the session
  // so far (up to the key that left the table, after the table was saved).
  offer: function () {
    if (Hall.section.hidden || Watch.watching()) return;
    if (!(Module._snarl_recording_score() > 0)) return;
    Module._snarl_recording_flush();
    Hall.sentText = Recordings.text();
    Hall.send.hidden = false;
    Hall.send.disabled = false;
    Hall.say('Send this session to the hall of fame: its recording holds the inputs of the session ' +
      'and the high-score table it began with, and nothing else. The hall replays it and enters the ' +
      'scores the game makes.');
  },

  setUp: function () {
    var style = document.createElement('style');
    style.textContent =
      '#hall { color: #ccc; } #hall h2 { font-size: 1em; margin: 8px 0 4px; }' +
      '#hall ol { list-style: none; margin: 0; padding: 0; max-height: 14em; overflow-y: auto; }' +
      '#hall li { display: grid; grid-template-columns: 2em 1fr auto; column-gap: 6px; margin-bottom: 3px; }' +
      '#hall .hall-score { text-align: right; } #hall .hall-when { grid-column: 2; opacity: 0.6; font-size: 0.85em; }' +
      '#hall .hall-watch { grid-column: 3; font-size: 0.85em; text-align: right; } #hall a { color: #ccc; }' +
      '#hall-means, #hall-line { font-size: 0.85em; opacity: 0.8; }';
    document.head.appendChild(style);
    var section = Hall.el('section', undefined, { id: 'hall', 'aria-label': 'Hall of fame' });
    section.hidden = true;
    section.appendChild(Hall.el('h2', 'Hall of fame'));
    Hall.list = section.appendChild(Hall.el('ol', undefined, { id: 'hall-list' }));
    section.appendChild(Hall.el('p', '', { id: 'hall-means' }));
    Hall.send = section.appendChild(Hall.el('button', 'Send to the hall of fame', { id: 'hall-send', type: 'button' }));
    Hall.send.hidden = true;
    Hall.send.addEventListener('click', Hall.sendRecording);
    Hall.line = section.appendChild(Hall.el('p', '', { id: 'hall-line', role: 'status', 'aria-live': 'polite' }));
    Hall.line.hidden = true;
    Hall.section = section;
    // Where the panel has room (beside or below the picture), in it after its buttons,
    // before the page's help; in the slim bar over a page of about 4:3, in How to play's
    // dialog, with its Send button among the bar's.
    var panel = document.getElementById('panel');
    var help = document.getElementById('help-controls');
    var buttons = document.getElementById('controls');
    Hall.roomy = window.matchMedia('(min-height: calc(100vw * 3 / 4 + 190px)), (min-width: calc(100vh * 4 / 3 + 210px))');
    var place = function () {
      if (Hall.roomy.matches) {
        panel.insertBefore(section, document.getElementById('how-to-play'));
        section.insertBefore(Hall.send, Hall.line);
      } else {
        help.parentNode.insertBefore(section, help);
        buttons.appendChild(Hall.send);
      }
    };
    place();
    if (Hall.roomy.addEventListener) Hall.roomy.addEventListener('change', place);
    // The title again after the table that followed a name and a date: that game made
    // the table.
    var previous = '', entered = false;
    Page.watchers.push(function () {
      var state = Panel.state();
      if (state === 'table' && previous === 'date') entered = true;
      if (state === 'title' && previous === 'table' && entered) Hall.offer();
      if (state !== 'table') entered = false;
      if (state === 'play') Hall.send.hidden = true;
      previous = state;
    });
    Hall.refresh();
  },
};

Hall.setUp();
