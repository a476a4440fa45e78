// Whether the page's own scripts are off: with scripting on, the inside of <noscript> is read as
// plain text; with it off, as markup. Nothing of the page's runs to answer.
(() => {
  const probe = document.createElement('noscript');
  probe.innerHTML = '<b></b>';
  return probe.firstElementChild !== null;
})()
