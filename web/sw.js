// Keeps the game on the phone: every file the page needs is cached under the build's version
// (a digest of those files, written in by the build), so after one visit the game starts with
// no network, and a new build replaces the old one whole: never a new script beside an old wasm.
const version = '@STILTS_VERSION@';
const cache = `stilts-${version}`;
const files = ['./', 'index.html', 'stilts.js', 'stilts.wasm', 'stilts.data', 'manifest.webmanifest',
  'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const c = await caches.open(cache);
    // Past the HTTP cache: the server says no-cache, and a half-old set must never be stored.
    await c.addAll(files.map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('stilts-') && name !== cache) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The cached build first; the page's own query (?autoplay&seed=…) does not make another page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const c = await caches.open(cache);
    const hit = await c.match(request, { ignoreSearch: request.mode === 'navigate' });
    return hit || fetch(request);
  })());
});
