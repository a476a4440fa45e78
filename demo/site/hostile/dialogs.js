// "#one" asks once on a click; flood(n) raises n alerts in a row; ?endless never stops.
window.answers = [];
document.getElementById('one').onclick = () => { window.answers.push(confirm('要继续吗？')); };
window.flood = n => { for (let i = 1; i <= n; ++i) alert('第 ' + i + ' 个对话框'); window.flooded = n; };
if (location.search.includes('endless')) setTimeout(() => { for (;;) alert('又一个对话框'); }, 300);
