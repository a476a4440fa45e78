// The load that paused the page's film ended without replacing the page: the film plays on.
(() => {
  const resume = (document) => {
    for (const media of document.querySelectorAll('video, audio')) {
      if (!media.__zolvuePausedForLoad) continue;
      delete media.__zolvuePausedForLoad;
      const started = media.play();
      if (started && started.catch) started.catch(() => {});
    }
    for (const frame of document.querySelectorAll('iframe, frame')) {
      try {
        if (frame.contentDocument) resume(frame.contentDocument);
      } catch (e) {
        // Frames of another origin were never paused.
      }
    }
  };
  resume(document);
})();
