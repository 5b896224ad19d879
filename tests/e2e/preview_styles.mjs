// The preview-style picker of the real window, used as the pointer uses it.

/**
 * The pointer moved onto a point of an element by coordinates (the picker's
 * zone lets clicks through): `dx`, `dy` the fractions of its width and height.
 */
export async function pointTo(b, selector, dx = 0.5, dy = 0.5) {
  const r = await b.execute((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);
  await b
    .action('pointer')
    .move({ x: Math.round(r.x + r.width * dx), y: Math.round(r.y + r.height * dy), origin: 'viewport' })
    .perform();
}

// The preview-style picker, as the pointer reaches it; its list opened
// with every group shown.
export async function openStyleList(b) {
  await b.$('.preview h1').click();
  const button = b.$('button[aria-label="预览格式"]');
  await pointTo(b, '.preview', 0.3, 0.6);
  await pointTo(b, '.style-picker .zone');
  await button.waitForClickable({ timeout: 2000 });
  await button.moveTo();
  const list = b.$('[role=listbox][aria-label="预览格式"]');
  await list.waitForExist({ timeout: 2000 });
  const closed = await b.execute(() => [...document.querySelectorAll('.style-picker button.group.closed .label')].map((e) => e.textContent));
  for (const label of closed) await b.$(`button.group*=${label}`).click();
}

/** The labels of every style, in the picker's order. */
export async function styleLabels(b) {
  await openStyleList(b);
  const labels = await b.execute(() => [...new Set([...document.querySelectorAll('.style-picker button.pick')].map((e) => e.ariaLabel))]);
  await b.keys('Escape');
  return labels;
}

/** Picks the style labelled `desc` and answers its id once the preview shows it. */
export async function pickStyle(b, desc) {
  await openStyleList(b);
  await b.$(`button.pick[aria-label="${desc}"]`).click();
  await b.$(`.entry[aria-selected="true"] button.pick[aria-label="${desc}"]`).waitForExist({ timeout: 2000 });
  await b.keys('Escape');
  let id = '';
  await b.waitUntil(
    async () => {
      id = await b.execute(() => {
        const cls = [...(document.querySelector('.preview article')?.classList ?? [])].find((c) => c.startsWith('pv-'));
        const sheet = [...document.styleSheets].some((s) => s.href?.includes('preview-styles'));
        return cls && (sheet || cls === 'pv-classic') ? cls.slice(3) : '';
      });
      return id !== '' && (await b.execute(() => !document.querySelector('[role=listbox][aria-label="预览格式"]')));
    },
    { timeout: 3000, timeoutMsg: `the preview did not take the style ${desc}` },
  );
  return id;
}
