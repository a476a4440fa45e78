// Stores as much as it can, in megabytes of noise that nothing compresses: IndexedDB and Cache
// Storage in turn, until three writes in a row fail or ?mib=N are stored. ?frame also puts the
// page in a frame of another site (localhost for 127.0.0.1, and back), which reports what it
// managed to its parent; ?fair stores a little, as a site does, and reads it back.
const params = new URLSearchParams(location.search);
const limit = Number(params.get('mib') || 1e9);
window.stored = 0;
window.errors = [];
window.done = false;
const noise = bytes => {
  const data = new Uint8Array(bytes);
  for (let at = 0; at < bytes; at += 65536) crypto.getRandomValues(data.subarray(at, Math.min(bytes, at + 65536)));
  return data;
};
const openDb = () => new Promise(done => {
  try {
    const request = indexedDB.open('fill', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('chunks');
    request.onsuccess = () => done(request.result);
    request.onerror = () => { window.errors.push('indexedDB: ' + request.error); done(null); };
  } catch (e) { window.errors.push('indexedDB: ' + e); done(null); }
});
const openCache = async () => { try { return await caches.open('fill'); } catch (e) { window.errors.push('caches: ' + e); return null; } };
const putDb = (db, key, value) => new Promise(done => {
  try {
    const t = db.transaction('chunks', 'readwrite');
    t.objectStore('chunks').put(value, key);
    t.oncomplete = () => done(true);
    t.onabort = t.onerror = () => { window.errors.push('put: ' + t.error); done(false); };
  } catch (e) { window.errors.push('put: ' + e); done(false); }
});
const putCache = async (cache, key, value) => {
  try { await cache.put('/fill/' + key, new Response(value)); return true; } catch (e) { window.errors.push('cache put: ' + e); return false; }
};
const report = () => {
  document.getElementById('state').textContent = window.stored + ' MiB';
  if (parent !== window) parent.postMessage({stored: window.stored, errors: window.errors, done: window.done}, '*');
};
async function fair() {
  localStorage.setItem('zolvue.fair', 'kept');
  const db = await openDb();
  const cache = await openCache();
  const ok = db && cache && await putDb(db, 'fair', noise(4096)) && await putCache(cache, 'fair', noise(4096));
  const back = ok && await new Promise(done => { const r = db.transaction('chunks').objectStore('chunks').get('fair'); r.onsuccess = () => done(r.result && r.result.length == 4096); r.onerror = () => done(false); }) &&
      (await (await cache.match('/fill/fair')).arrayBuffer()).byteLength == 4096 && localStorage.getItem('zolvue.fair') == 'kept';
  window.fair = back ? 'ok' : 'failed: ' + window.errors.join('; ');
}
async function fill() {
  const db = await openDb();
  const cache = await openCache();
  for (let i = 0, failures = 0; window.stored < limit && failures < 3 && (db || cache); ++i) {
    const value = noise(1 << 20);
    const ok = (i % 2 && db) || !cache ? await putDb(db, i, value) : await putCache(cache, i, value);
    if (ok) { ++window.stored; failures = 0; } else ++failures;
    report();
  }
  window.done = true;
  report();
}
window.frameReport = null;
window.addEventListener('message', event => { window.frameReport = event.data; });
if (params.has('frame')) {
  const frame = document.createElement('iframe');
  const other = location.hostname == '127.0.0.1' ? 'localhost' : '127.0.0.1';
  frame.src = location.protocol + '//' + other + ':' + location.port + location.pathname + '?mib=' + (params.get('mib') || '');
  document.body.appendChild(frame);
}
if (params.has('fair')) fair(); else fill();
