// Proportional resident memory (PSS) of the program's processes, read from
// /proc: shared pages are split among their users, so the web process's
// figure does not count the libraries the main process also maps.
import { readdirSync, readFileSync } from 'node:fs';

function statOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The name is in parentheses and may hold spaces.
    const close = stat.lastIndexOf(')');
    return { name: stat.slice(stat.indexOf('(') + 1, close), ppid: Number(stat.slice(close + 2).split(' ')[1]) };
  } catch {
    return null;
  }
}

/** The process and its descendants, each as { pid, name }. */
export function processTree(root) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const s = statOf(entry);
    if (s) all.push({ pid: Number(entry), ...s });
  }
  const out = [];
  const walk = (pid) => {
    const s = all.find((p) => p.pid === pid);
    if (s) out.push({ pid, name: s.name });
    for (const child of all.filter((p) => p.ppid === pid)) walk(child.pid);
  };
  walk(root);
  return out;
}

/** PSS of one process in MiB; 0 once it is gone. */
export function pssMiB(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return m ? Number(m[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

/** The PSS of the program's web process (the largest, should there be several). */
export function webProcessPss(root) {
  const web = processTree(root).filter((p) => p.name.startsWith('WebKitWebProc'));
  if (web.length === 0) throw new Error('no web process found');
  return Math.max(...web.map((p) => pssMiB(p.pid)));
}
