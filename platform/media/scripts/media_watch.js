// Runs in the application's script world of every page. Media events do not bubble, but they are
// seen on the way down, so one listener on the document sees every element, also ones made later.
// A film muted from the start (a silent trailer, a background loop) is not what the user watches.
// Each document names itself in its reports and answers window.__zolvueMediaDocument, so that the
// program can tell whether the document that plays the film is still the one shown.
(function () {
  'use strict';
  var documentId = (function () {
    var words = new Uint32Array(4);
    crypto.getRandomValues(words);
    return Array.prototype.map.call(words, function (w) { return w.toString(16); }).join('-');
  })();
  window.__zolvueMediaDocument = documentId;
  var current = null;
  var bridge = null;
  var waiting = [];
  function isMedia(node) { return node instanceof HTMLMediaElement; }
  function audible(media) { return !media.muted && media.volume > 0; }
  function send(event) {
    var media = current;
    var meta = navigator.mediaSession ? navigator.mediaSession.metadata : null;
    var art = meta && meta.artwork && meta.artwork.length ? meta.artwork[meta.artwork.length - 1].src : '';
    var args = [documentId, event, !media.paused && !media.ended, media.currentTime || 0,
      isFinite(media.duration) ? media.duration : 0, (meta && meta.title) || document.title,
      (meta && meta.artist) || '', art];
    if (bridge) bridge.Report.apply(bridge, args); else waiting.push(args);
  }
  ['play', 'playing', 'pause', 'ended', 'seeked', 'durationchange', 'volumechange'].forEach(function (type) {
    document.addEventListener(type, function (event) {
      var media = event.target;
      if (!isMedia(media)) return;
      if (media !== current && !media.paused && audible(media)) current = media;
      if (media === current) send(type);
    }, true);
  });
  document.addEventListener('emptied', function (event) {
    if (event.target === current) send('emptied');
  }, true);
  window.__zolvueMediaCommand = function (name, value) {
    var media = current;
    if (!media) return;
    var play = function () { var started = media.play(); if (started && started.catch) started.catch(function () {}); };
    if (name === 'play') play();
    else if (name === 'pause') media.pause();
    else if (name === 'playpause') { if (media.paused || media.ended) play(); else media.pause(); }
    else if (name === 'stop') { media.pause(); media.currentTime = 0; }
    else if (name === 'seek') media.currentTime = Math.max(0, media.currentTime + value);
    else if (name === 'position') media.currentTime = Math.max(0, value);
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.zolvueMedia;
    waiting.forEach(function (args) { bridge.Report.apply(bridge, args); });
    waiting = [];
  });
})();
