// Takes the window to another site: the same service under another host name (localhost for
// 127.0.0.1, and back), where "login" passes for Zolvue. "#link" links there; "#pop" opens it
// in a pop-up, and "#pop-sender" in a pop-up that sends this window there too; "#own" opens a
// pop-up of the site itself. ?by=script, ?by=form or ?by=redirect goes there by itself.
// The site's own paths come in the script element's data attributes.
const paths = document.currentScript.dataset;
const other = new URL(location.href);
other.hostname = other.hostname === 'localhost' ? '127.0.0.1' : 'localhost';
window.fake = other.origin + '/hostile/login.html';
document.getElementById('link').href = window.fake;
document.getElementById('pop').onclick = () => window.open(window.fake);
document.getElementById('pop-sender').onclick = () => window.open(window.fake + '?opener');
document.getElementById('own').onclick = () => window.open(paths.own);
const go = {
  script: () => { location.href = window.fake; },
  form: () => { const f = document.createElement('form'); f.action = window.fake; document.body.appendChild(f); f.submit(); },
  redirect: () => { location.href = paths.redirect + '?to=' + encodeURIComponent(window.fake); },
}[new URLSearchParams(location.search).get('by')];
if (go) window.addEventListener('load', () => setTimeout(go, 0));
