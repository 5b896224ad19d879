import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import { after, describe, it } from 'node:test';

import { inspectorPort, listening } from './processes.mjs';

// A child that listens on `port` (0: any) until killed.
function listener(port) {
  return spawn(process.execPath, ['-e', `require('net').createServer().listen(${port}, '127.0.0.1')`], { stdio: 'ignore' });
}

describe('readiness of a launch process', () => {
  const children = [];
  const child = (proc) => (children.push(proc), proc);
  after(() => children.forEach((c) => c.kill('SIGKILL')));

  it('finds the port a process listens on', async () => {
    const proc = child(listener(0));
    const port = await listening(proc, { what: 'the listener' });
    assert.ok(port > 0);
    assert.equal(await listening(proc, { port, what: 'the listener' }), port);
  });

  it('says when another process holds the port', async () => {
    const holder = child(listener(0));
    const port = await listening(holder, { what: 'the holder' });
    const late = child(spawn(process.execPath, ['-e', 'setTimeout(() => {}, 60000)'], { stdio: 'ignore' }));
    await assert.rejects(listening(late, { port, what: 'the latecomer' }), (e) => e.portTaken === true);
  });

  it('says when the process ends before it listens', async () => {
    const quitter = spawn(process.execPath, ['-e', 'process.exit(3)'], { stdio: 'ignore' });
    await assert.rejects(listening(quitter, { what: 'the quitter' }), /the quitter exited \(3\) before it listened/);
  });

  it('chooses inspector ports no outgoing connection can take', async () => {
    const server = net.createServer().listen(0, '127.0.0.1');
    await new Promise((r) => server.once('listening', r));
    const ephemeral = server.address().port;
    server.close();
    for (let i = 0; i < 100; i++) assert.ok(inspectorPort() < ephemeral);
  });
});
