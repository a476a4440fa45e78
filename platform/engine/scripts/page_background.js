// Whether the document paints a background of its own, on its root or its body; a page that sets
// none expects a browser's white behind it.
(() => {
  const paints = (element) => {
    if (!element) return false;
    const style = getComputedStyle(element);
    if (style.backgroundImage && style.backgroundImage !== 'none') return true;
    const colour = style.backgroundColor;
    return !!colour && colour !== 'transparent' && !/^rgba\(.*,\s*0\)$/.test(colour);
  };
  return paints(document.documentElement) || paints(document.body);
})()
