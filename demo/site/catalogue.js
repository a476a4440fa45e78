// The lobby as a site built on a front-end framework draws it: a thousand film cards made by Vue
// from the catalogue's data, then sorted and filtered as a visitor would. The script's own time
// is reported to the service beside the page's load.
(function () {
  'use strict';

  var source = document.getElementById('catalogue-films');
  var root = document.getElementById('catalogue');
  if (!source || !root || !window.Vue) {
    return;
  }
  var started = performance.now();
  var films = JSON.parse(source.textContent);
  var cards = [];
  for (var i = 0; i < 1000; i++) {
    var film = films[i % films.length];
    var round = Math.floor(i / films.length);
    cards.push({key: i, title: film.title + (round ? ' ' + (round + 1) : ''), year: film.year - (round % 12),
      category: film.category, path: film.path, hue: (film.id * 47 + round * 13) % 360, score: ((i * 7919) % 97) / 10});
  }
  var views = [
    {order: 'key', category: ''},
    {order: 'year', category: ''},
    {order: 'title', category: ''},
    {order: 'score', category: ''}
  ];
  films.slice(0, 4).forEach(function (f) { views.push({order: 'year', category: f.category}); });
  views.push({order: 'key', category: ''});

  var app = window.Vue.createApp({
    data: function () { return {cards: cards, order: 'key', category: ''}; },
    computed: {
      shown: function () {
        var order = this.order;
        var category = this.category;
        var list = this.cards.filter(function (c) { return !category || c.category === category; });
        return list.sort(function (a, b) {
          if (order === 'title') { return a.title.localeCompare(b.title, 'zh-CN'); }
          if (order === 'year') { return b.year - a.year || a.key - b.key; }
          if (order === 'score') { return b.score - a.score || a.key - b.key; }
          return a.key - b.key;
        });
      }
    },
    template:
      '<p class="count">共 {{ shown.length }} 部影片</p>' +
      '<div class="grid">' +
      '<a v-for="card in shown" :key="card.key" class="card" :href="card.path">' +
      '<span class="mini-poster" :style="{background: \'linear-gradient(135deg, hsl(\' + card.hue + \',65%,45%), hsl(\' + ((card.hue + 50) % 360) + \',55%,13%))\'}">' +
      '{{ card.title.charAt(0) }}</span>' +
      '<span class="card-title">{{ card.title }}</span>' +
      '<span class="card-meta">{{ card.year }} · {{ card.category }} · {{ card.score.toFixed(1) }} 分</span>' +
      '</a></div>'
  });
  var view = app.mount(root);
  var step = 1;
  function next() {
    if (step >= views.length) {
      var took = performance.now() - started;
      root.setAttribute('data-took', took.toFixed(1));
      fetch('/_demo/loaded?page=catalogue&took=' + took.toFixed(1), {cache: 'no-store'}).catch(function () {});
      return;
    }
    view.order = views[step].order;
    view.category = views[step].category;
    step += 1;
    window.Vue.nextTick(next);
  }
  window.Vue.nextTick(next);
})();
