// Marks on the page's performance timeline for the start-up benchmark. The
// entry imports this module first, so its own evaluation marks the moment
// the bundle starts to run.
export function markStartup(phase: 'script' | 'mounted'): void {
  performance.mark(`startup:${phase}`);
}

markStartup('script');
