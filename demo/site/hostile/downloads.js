// Saves files by itself, at once and from timers; "#one" offers one file per click.
// The site's own paths come in the script element's data attributes.
const paths = document.currentScript.dataset;
const save = name => { const a = document.createElement('a'); a.href = paths.downloads + name; a.download = name; document.body.appendChild(a); a.click(); };
if (!location.search.includes('fair')) {
  for (let i = 0; i < 10; ++i) save('unasked-' + i + '.webm');
  let n = 10;
  const timer = setInterval(() => { save('unasked-' + n + '.webm'); if (++n == 30) { clearInterval(timer); window.done = true; } }, 50);
}
