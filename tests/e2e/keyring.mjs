// A gnome-keyring of the launch's own on its private session bus, so that
// the program can protect a provider key without touching the machine's
// keyring. Pass `keyringOnBus` as `onBus` to launch().
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';

function run(cmd, args, env) {
  return new Promise((resolve) => {
    const p = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    p.stdout.on('data', (d) => (out += d));
    p.on('exit', () => resolve(out));
    p.on('error', () => resolve(out));
  });
}

/** Starts the daemon (its login keyring created and unlocked) and waits until it answers on the bus. */
export async function keyringOnBus(env) {
  const runtime = path.join(env.HOME, 'keyring-run');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env: { ...env, XDG_RUNTIME_DIR: runtime },
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  daemon.stdin.end('quillnest-e2e');
  const args = ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'];
  for (let i = 0; i < 200; i++) {
    if ((await run('dbus-send', args, env)).includes('boolean true')) return [daemon];
    await new Promise((r) => setTimeout(r, 50));
  }
  daemon.kill('SIGTERM');
  throw new Error('gnome-keyring-daemon did not come up on the session bus');
}
