// The start of the document's root element, %1 characters at most, or null without one.
(() => {
  const root = document.documentElement;
  return root ? root.outerHTML.substring(0, %1) : null;
})()
