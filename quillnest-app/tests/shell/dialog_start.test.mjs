// The dialog start script in a page stand-in: run by the shell tests with
// node's test runner.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const script = readFileSync(new URL('../../src/lib/shell/dialog_start.js', import.meta.url), 'utf8');

// A page whose bridge answers each dialog with `answer` (a function of the call).
function page(answer, { bridge = true } = {}) {
  const calls = [];
  const errors = [];
  const window = {};
  const nativeAlert = () => {};
  window.alert = nativeAlert;
  if (bridge) {
    window.__QUILLNEST__ = {
      invoke(cmd, args) {
        calls.push([cmd, args]);
        return answer([cmd, args]);
      },
    };
  }
  const context = vm.createContext({ window, console: { error: (e) => errors.push(e) } });
  vm.runInContext(script, context);
  return { window, calls, errors, nativeAlert };
}

const forever = () => new Promise(() => {});

test('alert shows the text as a string and returns at once', () => {
  const p = page(forever);
  for (const arg of ['hi', 42, null, { toString: () => 'obj' }]) assert.equal(p.window.alert(arg), undefined);
  p.window.alert();
  assert.deepEqual(
    p.calls.map(([cmd, args]) => [cmd, JSON.stringify(args)]),
    ['hi', '42', 'null', 'obj', ''].map((m) => ['plugin:dialog|message', JSON.stringify({ message: m })]),
  );
});

test('a failed alert is reported on the console, not thrown', async () => {
  const p = page(() => Promise.reject('Command plugin:dialog|message not allowed by ACL'));
  p.window.alert('x');
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(p.errors, ['Command plugin:dialog|message not allowed by ACL']);
});

test('confirm asks with OK and Cancel and resolves to the choice', async () => {
  for (const [reply, expected] of [['Ok', true], ['Cancel', false], [true, false], [null, false]]) {
    const p = page(() => Promise.resolve(reply));
    const pending = p.window.confirm('删除这篇笔记？');
    assert.equal(typeof pending.then, 'function');
    assert.equal(await pending, expected);
    assert.deepEqual(JSON.parse(JSON.stringify(p.calls)), [
      ['plugin:dialog|message', { message: '删除这篇笔记？', buttons: 'OkCancel' }],
    ]);
  }
});

test('confirm rejects when the dialog cannot be shown', async () => {
  const p = page(() => Promise.reject('no dialog'));
  await assert.rejects(p.window.confirm('?'), (e) => e === 'no dialog');
});

test('a page without the bridge keeps its own dialogs', () => {
  const p = page(forever, { bridge: false });
  assert.equal(p.window.alert, p.nativeAlert);
  assert.equal(p.window.confirm, undefined);
});
