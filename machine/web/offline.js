// The page offline: served from a site, it hands itself to a service worker (sw.js, made
// by the build with the version of the game's files), which keeps those files and
// serves them when there is no network. A new version is fetched in the background when
// one is served, and starts at the next load; the panel says so.
'use strict';

var Offline = {
  registration: null,
  updated: false,
  // The game in one file is not kept for offline play (it is the whole game again): its
  // link is there only while there is a network to fetch it from.
  single: function () {
    var link = document.getElementById('single');
    if (!link || location.protocol === 'file:') return;
    var update = function () { link.hidden = navigator.onLine === false; };
    window.addEventListener('online', update);
    window.addEventListener('offline', update);
    update();
  },
  start: function () {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    var hadController = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (!hadController) {
        hadController = true; // the first one: this page's own files
        return;
      }
      Offline.updated = true;
      if (typeof Panel !== 'undefined') Panel.notice('A new version of the game is ready: it starts when the page is loaded again.');
    });
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      Offline.registration = registration;
    }).catch(function (error) {
      console.info('snarlwyrm: no offline copy (' + error.message + ')');
    });
  },
};

(function () {
  Offline.single();
  if (document.readyState === 'complete') Offline.start();
  else window.addEventListener('load', Offline.start);
})();
