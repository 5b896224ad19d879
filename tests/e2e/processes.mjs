// The processes of a launch and how to tell when each is ready: by what it
// reports or what the kernel shows, never by waiting a while.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The first line a process writes to `stream`; rejects if it exits first.
function firstLine(proc, stream, what) {
  return new Promise((resolve, reject) => {
    let out = '';
    stream.on('data', (d) => {
      out += d;
      const end = out.indexOf('\n');
      if (end >= 0) resolve(out.slice(0, end));
    });
    proc.on('error', reject);
    proc.on('exit', (code, signal) => reject(new Error(`${what} exited (${signal ?? code}) before it was ready`)));
  });
}

// Xvfb picks a free display itself and names it once it takes connections:
// no two runs on the machine share a display, and none starts too early.
export async function startXvfb(logFd) {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', logFd, 'pipe'],
  });
  const display = await firstLine(proc, proc.stdio[3], 'Xvfb');
  return { proc, display: `:${display.trim()}` };
}

// A session bus with no service to start on demand: nothing the program asks
// for on the bus (the accessibility bus among them) starts a helper that
// could outlive the run.
export async function startSessionBus(config, env, logFd) {
  const proc = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--nopidfile', '--print-address'], {
    env,
    stdio: ['ignore', 'pipe', logFd],
  });
  return { proc, address: await firstLine(proc, proc.stdout, 'dbus-daemon') };
}

// A port for the program's inspector server, below the machine's range of
// ephemeral ports, so that no outgoing connection on the machine can take it
// while the program starts.
export function inspectorPort() {
  const [low] = readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'latin1').trim().split(/\s+/).map(Number);
  const floor = Math.floor(low / 2);
  return floor + Math.floor(Math.random() * (low - floor));
}

function socketInodes(pid) {
  const inodes = new Set();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const m = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (m) inodes.add(m[1]);
    } catch {
      // closed meanwhile
    }
  }
  return inodes;
}

// The IPv4 TCP sockets listening in this network namespace: [{ port, inode }].
function listeningSockets() {
  return readFileSync('/proc/net/tcp', 'latin1')
    .split('\n')
    .slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((f) => f.length > 9 && f[3] === '0A')
    .map((f) => ({ port: parseInt(f[1].split(':')[1], 16), inode: f[9] }));
}

// Waits until `proc` listens: on `port` when given, else on any port, which
// it resolves to. Rejects when the process exits, when another process
// listens on `port` (the caller may try another), or after `ms`.
export async function listening(proc, { port, what, ms = 120000 }) {
  for (const until = Date.now() + ms; ; await sleep(50)) {
    if (proc.exitCode !== null || proc.signalCode !== null) {
      throw new Error(`${what} exited (${proc.signalCode ?? proc.exitCode}) before it listened`);
    }
    const ours = socketInodes(proc.pid);
    const sockets = listeningSockets().filter((s) => port === undefined || s.port === port);
    const own = sockets.find((s) => ours.has(s.inode));
    if (own) return own.port;
    if (port !== undefined && sockets.length > 0) {
      throw Object.assign(new Error(`port ${port} is another process's`), { portTaken: true });
    }
    if (Date.now() > until) throw new Error(`${what} did not listen within ${ms / 1000} s`);
  }
}

// Every process started with HOME set to `root` is killed.
export function killProcessesOf(root) {
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const env = readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
      if (env.includes(`HOME=${root}`)) process.kill(Number(pid), 'SIGKILL');
    } catch {
      // gone already, or not ours to read
    }
  }
}
