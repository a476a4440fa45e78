// The page is being left for another: what it plays stops now, rather than on, unseen, under the
// loading overlay until the next page replaces it.
(() => {
  const pause = (document) => {
    for (const media of document.querySelectorAll('video, audio')) media.pause();
    for (const frame of document.querySelectorAll('iframe, frame')) {
      try {
        if (frame.contentDocument) pause(frame.contentDocument);
      } catch (e) {
        // A frame of another origin keeps its own; it goes with the page.
      }
    }
  };
  pause(document);
})();
