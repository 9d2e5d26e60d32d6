// The page's service worker (sw.js, made from this file by finish_page.py): it keeps one build's
// files in a cache named after the build's version, so a page opened once plays again with no
// network, from the browser or the home screen. A new build is a new worker: it fills its own
// cache, takes over, and the launch after that runs it.
//
// Every file but the page and its manifest has a content-hashed name, so a name is always the
// same bytes: what an earlier build's cache holds under a name of this build is taken from
// there, and the rest comes through the browser's HTTP cache (where the page's own loads left
// it), not the network again. The page registers the worker as sw.js?hi=1 on a screen that
// draws the @2x pictures: only that ratio's are kept at install. Achievements' pictures are
// kept when a screen first draws one.

/* global self, caches, fetch, URL */
'use strict';

var VERSION = '@VERSION@';
var FILES = @FILES@;
var CACHE = 'dolve-' + VERSION;
var HI = new URL(self.location.href).searchParams.get('hi') === '1';

function absolute(f) { return new URL(f, self.registration.scope).href; }
var inBuild = new Set(FILES.all.map(absolute));
// The page and its manifest keep their names across builds: they are asked for fresh.
var named = new Set(['./', 'index.html', 'manifest.webmanifest'].map(absolute));

// This build's files that an earlier build's cache holds, copied into cache.
function keepFromEarlierBuilds(cache) {
  return caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('dolve-') === 0 && n !== CACHE; }).map(function (n) {
      return caches.open(n).then(function (old) {
        return old.keys().then(function (requests) {
          return Promise.all(requests.filter(function (r) { return inBuild.has(r.url) && !named.has(r.url); })
            .map(function (r) {
              return old.match(r).then(function (response) { return response && cache.put(r, response); });
            }));
        });
      });
    }));
  });
}

self.addEventListener('install', function (event) {
  var wanted = FILES.core.concat(HI ? FILES.hi : FILES.lo);
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return keepFromEarlierBuilds(cache).then(function () {
      return Promise.all(wanted.map(function (f) {
        var url = absolute(f);
        return cache.match(url).then(function (hit) {
          if (hit) return null;
          return cache.add(new Request(url, {cache: named.has(url) ? 'no-cache' : 'default'}));
        });
      }));
    });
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
      // The page is kept under the folder's address, whatever address it was opened by.
      return hit || (request.mode === 'navigate' ? cache.match('./') : null);
    }).then(function (hit) {
      if (hit) return hit;
      return fetch(request).then(function (response) {
        // A file of the build asked for the first time (an achievement's picture) is kept.
        if (response.ok && inBuild.has(request.url) && !named.has(request.url)) cache.put(request, response.clone());
        return response;
      });
    });
  }));
});
