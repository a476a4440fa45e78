// The page is being left for another: what it plays stops now, rather than on, unseen, under the
// loading overlay until the next page replaces it. What is paused here is marked, so that a load
// that never replaces the page (a link that became a download, a load the user stopped) gives it
// back (resume_media.js).
(() => {
  const pause = (document) => {
    for (const media of document.querySelectorAll('video, audio')) {
      if (media.paused) continue;
      media.pause();
      media.__zolvuePausedForLoad = true;
    }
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
