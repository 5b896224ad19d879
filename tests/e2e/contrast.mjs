// How well code reads on its box, measured in the page that shows it (the
// window, an exported page or deck): the text of the code boxes as drawn,
// and every colour the page's style sheets give a token class, on a token
// made for it inside each box, against what the box is drawn on (WCAG: 4.5
// to 1 for body text). Runs in the page: it goes over as its text.

/**
 * For each element matching `boxSelector` (a code box), the text under 4.5:1
 * against the ground it is drawn on, as "box N: what ratio" lines, or
 * "readable"; "no code box" without one. A token class is one matching
 * `tokenPattern` ("tok-" for the highlighter's, the editor's own otherwise);
 * every selector of a rule that colours one becomes nested spans it matches.
 * With `drawnText` false only those tokens are measured (the editor's own
 * text holds marks it dims on purpose, and its lines are not to be touched:
 * the tokens go beside them).
 */
export function codeContrast(boxSelector, tokenPattern, drawnText = true) {
  const boxes = [...document.querySelectorAll(boxSelector)];
  if (!boxes.length) return `no code box ${boxSelector}`;
  const pattern = new RegExp(tokenPattern);
  const rgba = (c) => {
    const n = (c.match(/[\d.]+/g) ?? []).map(Number);
    return n.length >= 3 ? [n[0], n[1], n[2], n.length > 3 ? n[3] : 1] : [0, 0, 0, 0];
  };
  const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a)];
  const mix = (under, top, alpha) => under.map((v, i) => v * (1 - alpha) + top[i] * alpha);
  // The pixel of an element's text and the pixel of its ground, painted
  // from the page's root down: each element's background over what lies
  // beneath it, and each element's opacity over what lay there before it.
  const styles = new Map();
  const style = (el) => {
    if (!styles.has(el)) styles.set(el, getComputedStyle(el));
    return styles.get(el);
  };
  const pixels = (el) => {
    const chain = [];
    for (let e = el; e; e = e.parentElement) chain.unshift(e);
    const paint = (i, under) => {
      const cs = style(chain[i]);
      const own = over(rgba(cs.backgroundColor), under);
      const [text, ground] = i === chain.length - 1 ? [over(rgba(cs.color), own), own] : paint(i + 1, own);
      const alpha = Number(cs.opacity);
      return [mix(under, text, alpha), mix(under, ground, alpha)];
    };
    return paint(0, [255, 255, 255]);
  };
  const lum = (c) =>
    c.map((v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)).reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (el) => {
    const [x, y] = pixels(el)
      .map(lum)
      .sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  const selectors = new Set();
  const collect = (rules) => {
    for (const rule of rules) {
      if (rule.selectorText !== undefined) {
        if (rule.style.color && pattern.test(rule.selectorText)) for (const s of rule.selectorText.split(',')) selectors.add(s.trim());
      } else if (rule.cssRules) collect(rule.cssRules);
    }
  };
  for (const sheet of document.styleSheets) {
    if (sheet.disabled) continue;
    try {
      collect(sheet.cssRules);
    } catch {
      // Another origin's sheet: none of its rules reach the page's code.
    }
  }
  const bad = new Set();
  // The made tokens go into one box of each ground.
  const grounds = new Set();
  boxes.forEach((box, i) => {
    const walk = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    for (let n = drawnText && walk.nextNode(); n; n = walk.nextNode()) {
      const r = ratio(n.parentElement);
      if (n.textContent.trim() && r < 4.5) bad.add(`box ${i + 1}: "${n.textContent.trim().slice(0, 16)}" ${r.toFixed(2)}`);
    }
    const host = box.querySelector('code') ?? box;
    const ground = pixels(host)[1].map(Math.round).join();
    if (grounds.has(ground)) return;
    grounds.add(ground);
    for (const selector of selectors) {
      let outer = null;
      let inner = host;
      for (const compound of selector.split(/[\s>+~]+/)) {
        const names = [...compound.matchAll(/\.([^\s.:#[]+)/g)].map((m) => m[1]).filter((c) => pattern.test(`.${c}`));
        if (!names.length) continue;
        const span = document.createElement('span');
        span.classList.add(...names);
        inner.append(span);
        outer ??= span;
        inner = span;
      }
      const leaf = document.createElement('span');
      leaf.textContent = 'x';
      inner.append(leaf);
      const r = ratio(leaf);
      if (r < 4.5) bad.add(`box ${i + 1}: ${selector} ${r.toFixed(2)}`);
      (outer ?? leaf).remove();
    }
  });
  return bad.size ? [...bad].sort().join('\n') : 'readable';
}
