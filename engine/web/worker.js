// The page's service worker (sw.js, made from this file by finish_page.py): it keeps every file
// of one build in a cache named after the build's version, so a page opened once plays again
// with no network, from the browser or the home screen. A new build is a new worker: it fills
// its own cache, takes over, and the launch after that runs it.

/* global self, caches, fetch */
'use strict';

var VERSION = '@VERSION@';
var FILES = @FILES@;
var CACHE = 'dolve-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Fresh from the server, not from the browser's HTTP cache, so one build's files never mix
    // with another's.
    return cache.addAll(FILES.map(function (f) { return new Request(f, {cache: 'reload'}); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('dolve-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address carries options (?seed=...); its file is the same.
  var options = request.mode === 'navigate' ? {ignoreSearch: true} : {};
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, options).then(function (hit) {
      return hit || fetch(request);
    });
  }));
});
