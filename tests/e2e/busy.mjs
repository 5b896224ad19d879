// A machine made busy on purpose, for the tests of keys, saves and closing:
// races that a quiet machine hides show under load. With QUILLNEST_E2E_BUSY
// set to a list of cores ("2-3", "0,2"), the program runs pinned to those
// cores and, while a test holds the load, busy loops are pinned to the same
// ones (QUILLNEST_E2E_BUSY_LOOPS a core, 2 unless set). Unset, nothing is
// pinned and nothing is loaded: the tests run as they do in CI.
import { spawn } from 'node:child_process';

const cores = process.env.QUILLNEST_E2E_BUSY || '';
const loopsPerCore = Number(process.env.QUILLNEST_E2E_BUSY_LOOPS || 2);

/** The cores the program is pinned to under load, or undefined. */
export const busyCores = cores || undefined;

/** How many rounds a test of races runs: more under load, where they show. */
export const raceRounds = (quiet, busy) => Number(process.env.QUILLNEST_E2E_ROUNDS || (cores ? busy : quiet));

function coreList(list) {
  return list.split(',').flatMap((part) => {
    const [a, b = a] = part.split('-').map(Number);
    return Array.from({ length: b - a + 1 }, (_, i) => String(a + i));
  });
}

/** Starts the busy loops (none unless asked for); resolves to the function that stops them. */
export function loadMachine() {
  if (!cores) return () => {};
  const loops = coreList(cores).flatMap((core) =>
    Array.from({ length: loopsPerCore }, () =>
      spawn('taskset', ['-c', core, 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }),
    ),
  );
  return () => {
    for (const loop of loops) loop.kill('SIGKILL');
  };
}
