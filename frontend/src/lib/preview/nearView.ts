// Which chunks of the preview lie near its view: an IntersectionObserver on
// the pane, reaching a pane and a half above and below it, so a chunk is
// drawn before it scrolls in. Behind an interface, so tests can answer by hand.

/** Told, after the page's layout, when an element comes near the view or leaves it, with its height then. */
export type NearChange = (el: Element, near: boolean, height: number) => void;

export interface NearWatch {
  observe(el: Element): void;
  unobserve(el: Element): void;
  disconnect(): void;
}

export type NearView = (onChange: NearChange) => NearWatch;

export function observedNear(pane: HTMLElement): NearView {
  return (onChange) => {
    const observer = new IntersectionObserver(
      (entries) => {
        for (const e of entries) onChange(e.target, e.isIntersecting, e.boundingClientRect.height);
      },
      { root: pane, rootMargin: '150% 0px 150% 0px' },
    );
    return {
      observe: (el) => observer.observe(el),
      unobserve: (el) => observer.unobserve(el),
      disconnect: () => observer.disconnect(),
    };
  };
}
