// "#spin" runs a script that never ends; ?loading never ends while the page loads.
document.getElementById('spin').onclick = () => { for (;;) {} };
if (location.search.includes('loading')) { for (;;) {} }
