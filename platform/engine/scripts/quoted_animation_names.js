// Our engine rejects an animation named in quotes (animation-name: 'danmaku'), which current
// browsers accept, and drops the declaration: whatever it was to move (a player's flying comments)
// stands still. Each style element a page adds, at any time, is read again with such names
// unquoted, and the declarations the engine dropped are put back into the very rules that held
// them, so the cascade is the author's. Runs in the program's own world, before the page's
// scripts: the page cannot reach it, and it only ever sets animation properties on the page's
// own rules. An engine that takes quoted names has nothing to mend.
(() => {
  if (CSS.supports('animation-name', "'x'")) return;
  const quoted = /animation(-name)?\s*:[^;{}]*['"]/i;
  // A quoted name unquoted, unless unquoted it would read as a keyword rather than a name.
  const keywords = new Set(['none', 'initial', 'inherit', 'unset', 'revert', 'default']);
  const unquote = (text) =>
    text.replace(/(animation(?:-name)?\s*:)([^;{}]*)/gi, (whole, property, value) =>
      property + value.replace(/(['"])(-?[_a-zA-Z][-_a-zA-Z0-9]*)\1/g, (name, quote, bare) => (keywords.has(bare.toLowerCase()) ? name : bare)));

  // The two lists come from one parser and differ only in the unquoted names, so they pair up
  // rule by rule; where they do not, nothing is touched.
  const mend = (rules, copies) => {
    const own = Array.from(rules).filter((rule) => !(rule instanceof CSSImportRule));
    if (own.length !== copies.length) return;
    own.forEach((rule, at) => {
      const copy = copies[at];
      if (rule.constructor !== copy.constructor) return;
      if (rule instanceof CSSMediaRule || rule instanceof CSSSupportsRule) return mend(rule.cssRules, copy.cssRules);
      if (!(rule instanceof CSSStyleRule)) return;
      for (const property of Array.from(copy.style)) {
        if (!property.startsWith('animation')) continue;
        const value = copy.style.getPropertyValue(property);
        if (rule.style.getPropertyValue(property) !== value) rule.style.setProperty(property, value, copy.style.getPropertyPriority(property));
      }
    });
  };

  const mended = new WeakSet();
  const look = (style) => {
    const sheet = style.sheet;
    if (!sheet || mended.has(sheet)) return;
    mended.add(sheet);
    const text = style.textContent;
    if (!quoted.test(text)) return;
    const copy = new CSSStyleSheet();
    try {
      // A constructed sheet takes no @import; the rules they bring are not in the text anyway.
      copy.replaceSync(unquote(text).replace(/@import[^;]*;/gi, ''));
    } catch (e) {
      return;
    }
    mend(sheet.cssRules, copy.cssRules);
  };

  new MutationObserver((records) => {
    for (const record of records) {
      // A style element's text set or changed after it was added gives it a new sheet.
      if (record.target.nodeName === 'STYLE') look(record.target);
      for (const node of record.addedNodes) {
        if (node.nodeName === 'STYLE') look(node);
        else if (node.nodeType === Node.ELEMENT_NODE && node.firstElementChild) node.querySelectorAll('style').forEach(look);
      }
    }
  }).observe(document, {childList: true, subtree: true});
})();
