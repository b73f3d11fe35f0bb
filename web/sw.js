// Keeps the game playable without a network: the page, the game's code and
// its packaged data are stored when the page is first opened, and every
// later request for them is answered from the network when it answers
// (storing the fresh copy) and from the store when it does not. The build
// writes its own name into kStore, so a new build's files replace the old
// ones instead of mixing with them.
'use strict';

const kStore = 'inkfist-@BUILD@';
const kFiles = ['./', 'index.html', 'inkfist.js', 'inkfist.wasm', 'inkfist.data'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kStore).then((store) => store.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('inkfist-') && n !== kStore).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// Only this site's own files, fetched plainly, are kept.
function keeps(request) {
  if (request.method !== 'GET') return false;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return false;
  const name = url.pathname.slice(url.pathname.lastIndexOf('/') + 1);
  return name === '' || kFiles.includes(name);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (!keeps(request)) return;
  event.respondWith((async () => {
    const store = await caches.open(kStore);
    try {
      const fresh = await fetch(request);
      if (fresh.ok && fresh.status === 200) await store.put(request, fresh.clone());
      return fresh;
    } catch (offline) {
      // The page's address may carry options ("?bot", "?seed=3"): the
      // stored page is the same one.
      const kept = await store.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw offline;
    }
  })());
});
