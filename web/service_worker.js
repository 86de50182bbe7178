// Keeps the page playing with no network after the first visit: every file of the site is
// kept in a cache named after this build, and the page's requests are answered from it.
// finish_site.py fills in the build's name and its files. A new build's worker takes over
// once no tab shows the old one, so a page never mixes the files of two builds.
'use strict';

const BUILD = '@BUILD@';
const FILES = ['@FILES@'];
const CACHE = `veltora-${BUILD}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then(
      (cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith('veltora-') && name !== CACHE)
          .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  // The page's own query (?distance=…) asks for the same file.
  event.respondWith(caches.open(CACHE)
                        .then((cache) => cache.match(request, {ignoreSearch: true}))
                        .then((kept) => kept || fetch(request)));
});
