// The game's service worker: keeps the files of one version of the page and serves them
// first, so that the page loads and plays without a network. The build writes the
// version (a hash of the files) into it; a page served with another version installs
// the new files beside the old ones, then takes over and drops the old.
'use strict';

const VERSION = '@VERSION@';
const FILES = [@FILES@];
// This copy's caches: those of its scope, so that copies in other folders keep theirs.
const PREFIX = 'snarlwyrm-' + new URL(self.registration.scope).pathname + '-';
const NAME = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(NAME);
    // Asked after at the site, never taken unasked from the browser's cache: a file the
    // page has just loaded costs a short answer, an older one is fetched anew.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== NAME) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(NAME);
    // The page's address itself is its index.html.
    const key = request.mode === 'navigate' && url.pathname.endsWith('/') ? new URL('index.html', url) : request;
    const kept = await cache.match(key, { ignoreSearch: true });
    return kept || fetch(request);
  })());
});
