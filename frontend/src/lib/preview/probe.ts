// Stage stamps for the latency benchmark: it installs a probe function on the
// page; without one a stamp is a single property read.
type Probe = (stage: 'edits-sent' | 'merge-end' | 'patch-start' | 'patch-end') => void;

export function stamp(stage: Parameters<Probe>[0]): void {
  (globalThis as { __quillnestPreviewProbe?: Probe }).__quillnestPreviewProbe?.(stage);
}
