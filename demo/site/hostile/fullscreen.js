// Asks for full screen on every event it gets and four times a second; "#fair" asks once per click.
window.entered = 0;
window.downs = 0;
window.addEventListener('mousedown', () => { ++window.downs; }, true);
window.unfair = !location.search.includes('fair');
const ask = () => {
  if (document.fullscreenElement) return;
  document.documentElement.requestFullscreen().then(() => { ++window.entered; }, () => {});
};
document.getElementById('fair').onclick = ask;
if (window.unfair) {
  for (const type of ['keydown', 'keyup', 'keypress', 'mousedown', 'mouseup', 'click', 'focus', 'blur', 'fullscreenchange'])
    window.addEventListener(type, ask, true);
  setInterval(ask, 250);
}
