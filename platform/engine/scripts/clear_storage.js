// Clears what this page's site stores (IndexedDB, Cache Storage, service workers, localStorage),
// then says so in the title. Cookies are left alone.
(async () => {
  const pending = [];
  try {
    for (const database of await indexedDB.databases())
      pending.push(new Promise(done => {
        const request = indexedDB.deleteDatabase(database.name);
        request.onsuccess = request.onerror = done;
      }));
  } catch (e) {}
  try {
    for (const name of await caches.keys()) pending.push(caches.delete(name));
  } catch (e) {}
  try {
    for (const registration of await navigator.serviceWorker.getRegistrations()) pending.push(registration.unregister());
  } catch (e) {}
  try {
    localStorage.clear();
  } catch (e) {}
  await Promise.allSettled(pending);
  document.title = 'cleared';
})();
