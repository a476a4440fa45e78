// Behaviour shared by the demo site's pages: favourites kept in localStorage
// (so they must survive a restart of the client) and the TV channel switcher.
(function () {
  'use strict';

  var KEY = 'zolvue.favourites';

  function loadFavourites() {
    try {
      var list = JSON.parse(window.localStorage.getItem(KEY) || '[]');
      return Array.isArray(list) ? list : [];
    } catch (e) {
      return [];
    }
  }

  function saveFavourites(list) {
    window.localStorage.setItem(KEY, JSON.stringify(list));
  }

  function indexOfFilm(list, id) {
    for (var i = 0; i < list.length; i++) {
      if (String(list[i].id) === String(id)) {
        return i;
      }
    }
    return -1;
  }

  function setupToggle(button) {
    var film = {
      id: button.getAttribute('data-fav-id'),
      title: button.getAttribute('data-fav-title'),
      year: button.getAttribute('data-fav-year'),
      category: button.getAttribute('data-fav-category')
    };
    function refresh() {
      var saved = indexOfFilm(loadFavourites(), film.id) >= 0;
      button.textContent = saved ? '取消收藏' : '加入收藏';
      button.classList.toggle('primary', saved);
    }
    button.addEventListener('click', function () {
      var list = loadFavourites();
      var at = indexOfFilm(list, film.id);
      if (at >= 0) {
        list.splice(at, 1);
      } else {
        list.push(film);
      }
      saveFavourites(list);
      refresh();
    });
    refresh();
  }

  function hueOf(id) {
    return (Number(id) * 47) % 360;
  }

  // Built with DOM calls rather than markup: the stored titles are just text.
  function renderFavourites(container) {
    var empty = document.getElementById('fav-empty');
    var clear = document.getElementById('fav-clear');
    var list = loadFavourites();
    container.textContent = '';
    list.forEach(function (film) {
      var card = document.createElement('div');
      card.className = 'card';

      var link = document.createElement('a');
      link.href = '/zvrom/play/' + encodeURIComponent(film.id) + '.html';
      var poster = document.createElement('span');
      poster.className = 'mini-poster';
      var hue = hueOf(film.id);
      poster.style.background = 'linear-gradient(135deg, hsl(' + hue + ',65%,45%), hsl(' +
        ((hue + 50) % 360) + ',55%,13%))';
      poster.textContent = Array.from(String(film.title || '?'))[0];
      link.appendChild(poster);
      card.appendChild(link);

      var title = document.createElement('a');
      title.className = 'card-title';
      title.href = link.href;
      title.textContent = film.title;
      card.appendChild(title);

      var meta = document.createElement('span');
      meta.className = 'card-meta';
      meta.textContent = film.year + ' · ' + film.category;
      card.appendChild(meta);

      var remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'btn remove';
      remove.textContent = '取消收藏';
      remove.addEventListener('click', function () {
        var current = loadFavourites();
        var at = indexOfFilm(current, film.id);
        if (at >= 0) {
          current.splice(at, 1);
          saveFavourites(current);
        }
        renderFavourites(container);
      });
      card.appendChild(remove);

      container.appendChild(card);
    });
    if (empty) {
      empty.hidden = list.length > 0;
    }
    if (clear) {
      clear.hidden = list.length === 0;
    }
  }

  function setupFavouritesPage(container) {
    var clear = document.getElementById('fav-clear');
    if (clear) {
      clear.addEventListener('click', function () {
        saveFavourites([]);
        renderFavourites(container);
      });
    }
    // Another window of the client may change the list meanwhile.
    window.addEventListener('storage', function (event) {
      if (event.key === KEY) {
        renderFavourites(container);
      }
    });
    renderFavourites(container);
  }

  function setupChannels(video) {
    var name = document.getElementById('tv-name');
    var buttons = document.querySelectorAll('[data-channel]');
    Array.prototype.forEach.call(buttons, function (button) {
      button.addEventListener('click', function () {
        Array.prototype.forEach.call(buttons, function (other) {
          other.classList.toggle('active', other === button);
        });
        if (name) {
          name.textContent = button.getAttribute('data-channel');
        }
        video.style.filter = button.getAttribute('data-filter') || 'none';
        video.currentTime = 0;
        var playing = video.play();
        if (playing && playing.catch) {
          playing.catch(function () {});
        }
      });
    });
  }

  // Tells the service how the film plays: what the viewer did, the film's clock, the frames
  // decoded and dropped, and the stalls, so that a client's playback can be checked and measured
  // from outside.
  function setupPlayer(video) {
    var film = video.getAttribute('data-film') || '';
    var stalls = 0;
    var lastProgress = 0;
    function report(event) {
      var quality = video.getVideoPlaybackQuality ? video.getVideoPlaybackQuality() : null;
      var query = 'film=' + encodeURIComponent(film) + '&event=' + event + '&paused=' + (video.paused ? 1 : 0) +
        '&time=' + video.currentTime.toFixed(3) + '&stalls=' + stalls;
      if (quality) {
        query += '&decoded=' + quality.totalVideoFrames + '&dropped=' + quality.droppedVideoFrames;
      }
      fetch('/_demo/playback?' + query, {cache: 'no-store'}).catch(function () {});
    }
    ['loadedmetadata', 'play', 'playing', 'pause', 'seeked', 'ended', 'emptied'].forEach(function (name) {
      video.addEventListener(name, function () { report(name); });
    });
    if (video.readyState >= 1) {
      report('loadedmetadata');
    }
    video.addEventListener('waiting', function () {
      if (!video.paused && video.currentTime > 0) {
        stalls += 1;
        report('stall');
      }
    });
    video.addEventListener('timeupdate', function () {
      var now = Date.now();
      if (now - lastProgress >= 1000) {
        lastProgress = now;
        report('progress');
      }
    });
    // The first frame on screen, as the viewer sees the film start.
    if (video.requestVideoFrameCallback) {
      video.requestVideoFrameCallback(function () { report('firstframe'); });
    }
    if ('mediaSession' in navigator && window.MediaMetadata) {
      var artwork = video.getAttribute('data-artwork');
      navigator.mediaSession.metadata = new MediaMetadata({
        title: video.getAttribute('data-title') || document.title,
        artist: '左悦影视',
        artwork: artwork ? [{src: new URL(artwork, location.href).href, sizes: '320x180', type: 'image/png'}] : []
      });
    }
    var hls = video.getAttribute('data-hls');
    if (hls) {
      if (window.Hls && window.Hls.isSupported()) {
        var player = new window.Hls();
        player.loadSource(hls);
        player.attachMedia(video);
      } else {
        video.src = hls;
      }
    }
  }

  // The film in ArtPlayer with viewers' comments (danmaku) flying over it, spread over its first
  // half minute. The player makes its own <video>, which takes the film's attributes and is
  // reported on as any other.
  function makeDanmakuPlayer(box) {
    if (!window.Artplayer || !window.artplayerPluginDanmuku) {
      return null;
    }
    var count = Number(box.getAttribute('data-comments')) || 0;
    var words = ['前方高能', '哈哈哈哈哈', '好看', '名场面来了', '打卡', '泪目', '这段配乐绝了', '弹幕护体', '第一次看，好震撼', '高清画质赞'];
    var colours = ['#ffffff', '#fe0302', '#ffe133', '#00cd00', '#4266be', '#ff7204'];
    var comments = [];
    for (var i = 0; i < count; i++) {
      comments.push({text: words[i % words.length] + (i % 3 ? '' : ' ' + (i + 1)), time: 0.5 + i * 24 / count,
        color: colours[i % colours.length], mode: 0});
    }
    var art = new window.Artplayer({
      container: box,
      url: box.getAttribute('data-src') || '',
      autoplay: box.hasAttribute('data-autoplay'),
      plugins: [window.artplayerPluginDanmuku({danmuku: comments, speed: 5, antiOverlap: true})]
    });
    var video = art.video;
    video.id = 'player';
    ['data-film', 'data-title', 'data-artwork', 'data-hls'].forEach(function (name) {
      if (box.hasAttribute(name)) {
        video.setAttribute(name, box.getAttribute(name));
      }
    });
    return video;
  }

  var danmakuBox = document.getElementById('danmaku-player');
  var player = danmakuBox ? makeDanmakuPlayer(danmakuBox) : document.getElementById('player');
  if (player) {
    setupPlayer(player);
  }
  var toggle = document.getElementById('fav-toggle');
  if (toggle) {
    setupToggle(toggle);
  }
  var favourites = document.getElementById('fav-list');
  if (favourites) {
    setupFavouritesPage(favourites);
  }
  var tv = document.getElementById('tv');
  if (tv) {
    setupChannels(tv);
  }
})();
