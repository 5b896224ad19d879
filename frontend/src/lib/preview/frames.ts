// Animation frames behind an interface, so that tests can step them by hand.
export interface Frames {
  request(callback: () => void): number;
  cancel(handle: number): void;
}

export const pageFrames: Frames = {
  request: (callback) => requestAnimationFrame(() => callback()),
  cancel: (handle) => cancelAnimationFrame(handle),
};
