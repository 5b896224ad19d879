// Runs inside a probed page, in a script world of its own: waits until the
// page shows text, picks the element that holds its content and hands title,
// HTML, text length and image addresses to the native side by navigating to
// the clip scheme. Defines nothing in the page.
(() => {
  const key = __CLIP_KEY__;
  const waitMs = __CLIP_WAIT_MS__;
  const maxPayload = __CLIP_MAX_PAYLOAD__;
  const started = Date.now();

  const textOf = (el) => (el && el.innerText) || '';

  // base64url without padding of the text's UTF-8 bytes.
  function encode(text) {
    const bytes = new TextEncoder().encode(text);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function send(record) {
    let payload = encode(JSON.stringify(record));
    if (payload.length > maxPayload) payload = encode(JSON.stringify({ error: '页面内容过大' }));
    location.href = 'clip://localhost/' + key + '?' + payload;
  }

  // The first article; else the element of the body with the longest text,
  // the earliest among equals; else the body.
  function contentElement() {
    const article = document.querySelector('article');
    if (article || !document.body) return article;
    let best = null;
    let longest = 0;
    for (const el of document.body.querySelectorAll('div,section,p,article')) {
      const length = textOf(el).length;
      if (length > longest) {
        longest = length;
        best = el;
      }
    }
    return best || document.body;
  }

  function extract() {
    const content = contentElement();
    const images = [];
    if (content) {
      for (const img of content.querySelectorAll('img')) {
        if (images.length >= 30) break;
        const src = img.getAttribute('src') || img.getAttribute('data-src');
        if (src) images.push(src);
      }
    }
    return {
      title: document.title || '',
      html: content ? content.innerHTML : '',
      textLen: textOf(content).length,
      images,
    };
  }

  const timer = setInterval(() => {
    const ready = document.body && textOf(document.body).length > 200;
    if (!ready && Date.now() - started < waitMs) return;
    clearInterval(timer);
    try {
      send(extract());
    } catch (e) {
      send({ error: String(e) });
    }
  }, 500);
})();
