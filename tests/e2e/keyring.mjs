// A private session bus with a gnome-keyring of its own, so that the program
// can protect a provider key without touching the machine's keyring.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const sessionConf = fileURLToPath(new URL('../desktop_launcher/session.conf', import.meta.url));

function run(cmd, args, env) {
  return new Promise((resolve) => {
    const p = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    p.stdout.on('data', (d) => (out += d));
    p.on('exit', (code) => resolve({ code, out }));
    p.on('error', () => resolve({ code: -1, out }));
  });
}

/** Resolves to { env, stop }: `env` holds DBUS_SESSION_BUS_ADDRESS for the program. */
export async function startKeyring(home) {
  const bus = spawn('dbus-daemon', [`--config-file=${sessionConf}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise((resolve, reject) => {
    let out = '';
    bus.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.trim());
    });
    bus.on('exit', () => reject(new Error('dbus-daemon ended')));
  });
  const runtime = path.join(home.root, 'keyring-run');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env = { ...process.env, ...home.env, XDG_RUNTIME_DIR: runtime, DBUS_SESSION_BUS_ADDRESS: address };
  const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  daemon.stdin.end('quillnest-e2e');
  const hasOwner = () =>
    run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
      'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'], env);
  for (let i = 0; i < 100; i++) {
    if ((await hasOwner()).out.includes('boolean true')) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    stop: () => {
      daemon.kill('SIGTERM');
      bus.kill('SIGTERM');
    },
  };
}
