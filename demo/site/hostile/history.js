// Adds history entries by itself as it loads, and again whenever the user goes back.
window.pushed = 0;
const push = () => { history.pushState({n: ++window.pushed}, '', '#trap' + window.pushed); };
push(); push();
window.addEventListener('popstate', () => { push(); push(); });
