// The lobby as a site built on a front-end framework draws it: a thousand film cards made by Vue
// from the catalogue's data, then sorted, and searched as a visitor types, each search ranking
// every card by how well its words match, as a catalogue's search box does in the page. The
// script's own time is reported to the service beside the page's load.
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
    cards.push({key: i, title: film.title + (round ? ' ' + (round + 1) : ''), year: film.year - (round % 12), category: film.category,
      text: film.title + ' ' + film.category + ' ' + film.description, path: film.path, hue: (film.id * 47 + round * 13) % 360,
      score: ((i * 7919) % 97) / 10});
  }

  // How well a card's text matches the query: its characters' pairs found in the text, nearer
  // the start counting more.
  function relevance(text, query) {
    var total = 0;
    for (var q = 0; q + 1 < query.length; q++) {
      var first = query.charCodeAt(q);
      var second = query.charCodeAt(q + 1);
      for (var t = 0; t + 1 < text.length; t++) {
        if (text.charCodeAt(t) === first && text.charCodeAt(t + 1) === second) {
          total += 1 + 1 / (1 + t);
        }
      }
    }
    for (var c = 0; c < query.length; c++) {
      if (text.indexOf(query.charAt(c)) >= 0) {
        total += 0.1;
      }
    }
    return total;
  }

  // What the visitor does: the catalogue in four orders, then a search typed a letter at a time,
  // from words of the films themselves.
  var steps = [{order: 'year'}, {order: 'title'}, {order: 'score'}, {order: 'key'}];
  films.slice(0, 6).forEach(function (f) {
    var words = (f.title + f.description).replace(/\s/g, '');
    for (var n = 2; n <= 6; n++) {
      steps.push({query: words.slice(0, n)});
    }
  });
  steps.push({query: ''});

  var app = window.Vue.createApp({
    data: function () { return {cards: cards, order: 'key', query: ''}; },
    computed: {
      shown: function () {
        var order = this.order;
        var query = this.query;
        if (query) {
          // The best 60 matches.
          return this.cards.map(function (c) { return {card: c, rank: relevance(c.text, query)}; })
            .filter(function (r) { return r.rank > 0; })
            .sort(function (a, b) { return b.rank - a.rank || a.card.key - b.card.key; })
            .slice(0, 60)
            .map(function (r) { return r.card; });
        }
        return this.cards.slice().sort(function (a, b) {
          if (order === 'title') { return a.title < b.title ? -1 : a.title > b.title ? 1 : a.key - b.key; }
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
  var step = 0;
  function next() {
    if (step >= steps.length) {
      var took = (performance.now() - started).toFixed(1);
      root.setAttribute('data-took', took);
      fetch('/_demo/loaded?page=catalogue&took=' + took, {cache: 'no-store'}).catch(function () {});
      return;
    }
    view.order = steps[step].order || 'key';
    view.query = steps[step].query || '';
    step += 1;
    window.Vue.nextTick(next);
  }
  window.Vue.nextTick(next);
})();
