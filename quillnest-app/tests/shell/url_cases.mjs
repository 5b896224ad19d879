// Writes url_cases.json: how Node's built-in URL (a WHATWG URL Standard
// parser) reads each input below. Run once with `node url_cases.mjs`; the
// URL parser's tests compare against the written table.
import { writeFileSync } from 'node:fs';

const inputs = [
  // Schemes, ports and the authority of special URLs.
  'http://example.com/', 'HTTP://EXAMPLE.COM/A?B#C', 'https://example.com:443/', 'http://example.com:80/',
  'ws://x:80/', 'wss://x:443', 'ftp://x:21/', 'ftp://x:80/', 'http://x:8080', 'http://x:0/', 'http://x:65535/',
  'http://x:65536/', 'http://x:-1/', 'http://x:8a/', 'http://x:/', 'http://x:00080/', 'http://x:99999999999999999999/',
  'http:x', 'http:/x', 'http:\\\\x\\y', 'http:///x', 'http://\\x', 'http:/\\/\\x/', '  http://x/  ',
  '\u0000http://x/\u001f', 'ht\ttp://x\n/y\r', 'ht tp://x', 'https://u:p@h:8443/p?q#f', 'http://x?y', 'http://x#y',
  'http://x\\y', 'http://a:8080@b/', 'http://[::1]:/', 'a+b-c.d:x', '1a:x', 'a$:x', ':x', '',
  // User info.
  'http://user:pass@host/', 'http://us er:p@ss@host/', 'http://:@host/', 'http://user:@host/', 'http://@host/',
  'http://a:b:c@host/', 'http://user@/', 'http://@/', 'http://a@b@c/', 'http://%40@h/', 'http://ü:ö@h/',
  'http://a;b=c[d]^e|f@h/',
  // Domains.
  'http://EXAMPLE.com./', 'http://a..b/', 'http://.a/', 'http://a b/', 'http://a<b/', 'http://a%20b/',
  'http://a%25b/', 'http://a%2/', 'http://%41.com/', 'http://%zz/', 'http://ex%00ample/', 'http://ex\u0000ample/',
  'http://a\u007fb/', 'http://a^b/', 'http://a|b/', 'http://a_b/', 'http://a~b/', 'http://a*b/', 'http://a{b/',
  "http://a`b/", "http://a'b/", 'http://a"b/', 'http://a!b$/', 'http://a&b=c+d,e;f/',
  // International names.
  'http://faß.ExAmPle/', 'http://straße.de/', 'http://Bücher.example/', 'http://日本語.jp/',
  'http://xn--fa-hia.example/', 'http://XN--FA-HIA.example/', 'http://xn--zca.com/', 'http://xn--/', 'http://xn--a.b/',
  'http://xn--abc.com/', 'http://ＥＸＡＭＰＬＥ.com/', 'http://example。com/', 'http://a\u3002b/', 'http://a\u200db/',
  'http://\u200d.com/', 'http://a\u00adb/', 'http://%C2%AD/', 'http://\u00ad/', 'http://%ef%bc%85/', 'http://%ff/',
  'http://ab--c/', 'http://-a.b/', 'http://a.b-.c/', 'http://xn--ls8h.la/', 'http://💩.la/', 'http://\ufb00.com/',
  'http://\u05d0\u05d1.com/', 'http://1\u05d0.com/', 'http://\u2100.com/', 'http://\uff0f/', 'http://%E2%80%8D.com/',
  'http://ǅ.example/', 'http://Ⅻ.example/', 'http://a\u0300.com/', 'http://\u0300a.com/', 'http://\ufeffa.com/',
  'http://\u0661/', 'http://\u05d0\u05d1-\u05d2.com/', 'https://例子.测试/', 'Https://例子.测试/路径?查询#片段', 'http://' + 'a'.repeat(64) + '.com/',
  'http://' + 'abcdefghij.'.repeat(30) + 'com/', 'http://xn--a-ecp.ru/',
  // IPv4 numbers.
  'http://127.0.0.1/', 'http://0x7f.1/', 'http://0x7F.0.0.1/', 'http://0177.0.0.1/', 'http://2130706433/',
  'http://017700000001/', 'http://0x7f000001/', 'http://127.1/', 'http://127.0.1/', 'http://1.2.3.4.5/',
  'http://1.2.3.256/', 'http://1.2.3.08/', 'http://1.2.3.09/', 'http://256.0.0.1/', 'http://4294967295/',
  'http://4294967296/', 'http://0xffffffff/', 'http://0x100000000/', 'http://1.2.3.4./', 'http://1.2.3.4../',
  'http://0x/', 'http://0x.0x.0/', 'http://00/', 'http://1.2.3.0x/', 'http://foo.1/', 'http://foo.0x/',
  'http://foo.09/', 'http://1.0x1g/', 'http://999999999999999999999/', 'http://%30%78%37%66.1/', 'http://１２７.0.0.1/',
  'http://0..0x300/', 'http://1.2.3.4x/', 'http://1.256/', 'http://1.16777216/', 'http://1.16777215/', 'http://0x1.2.3/',
  'http://0X1/', 'http://0x0x1/', 'http://08/', 'http://.1/', 'sc://1.2.3.4/', 'file://0x7f.1/x',
  // IPv6 addresses.
  'http://[::1]/', 'http://[0:0:0:0:0:0:0:1]/', 'http://[1:0::]/', 'http://[::]/', 'http://[1:2:3:4:5:6:7:8]/',
  'http://[1:2:3:4:5:6:7:8:9]/', 'http://[1::2::3]/', 'http://[::ffff:192.168.0.1]/', 'http://[::127.0.0.1]/',
  'http://[1:2:3:4:5:6:1.2.3.4]/', 'http://[1:2:3:4:5:6:7:1.2.3.4]/', 'http://[::1.2.3.]/', 'http://[::1.2.3.4.5]/',
  'http://[::1.2.3.256]/', 'http://[::01.2.3.4]/', 'http://[::1.2]/', 'http://[0:0:1:0:0:0:0:1]/',
  'http://[1:0:0:2:0:0:0:3]/', 'http://[1:0:0:2:0:0:3:4]/', 'http://[1:0:2:0:3:0:4:0]/', 'http://[ABCD::EF01]/',
  'http://[00001::]/', 'http://[0001::]/', 'http://[:1]/', 'http://[1:]/', 'http://[::1]:8080/', 'http://[::1/',
  'http://[::1]x/', 'http://[::1]]/', 'http://[g::1]/', 'http://[]/', 'http://[%3A%3A1]/', 'http://[::1%25eth0]/',
  'foo://[::1]/', 'foo://[::1/', 'http://[1:2:3:4:5:6:7::]/', 'http://[::2:3:4:5:6:7:8]/', 'http://[1::1.2.3.4]/',
  'http://[:::1]/', 'http://[1:2:3:4:5:6:7:8::]/', 'http://[::1.2.3.4x]/', 'http://a[::1]/', 'http://[::1].x/',
  // File URLs.
  'file:///C:/x', 'file:///C|/x', 'file://localhost/etc/passwd', 'file://LOCALHOST/x', 'file://host/share/x',
  'file:c:\\foo\\bar', 'file:/x', 'file:x', 'file://C:/x', 'file:///', 'file://', 'file:///./a/../../b', 'file:..',
  'file:///C:/../..', 'file://host:80/', 'file://[::1]/x', 'file://1.2.3/x', 'file://xn--/x', 'FILE://X/Y',
  'file:\\\\server\\share', 'file:///C%3A/', 'file://C|/', 'file:/C|/a/../..', 'file:///c:', 'file://ü/x',
  'file://host/C|/x', 'file://a b/x', 'file:?q', 'file:#f', 'file://h?q', 'file:C:', 'file:/C:/../../x',
  // Paths, queries and fragments.
  'http://x/a/./b/../c', 'http://x/a/%2e/b/%2E%2e/c', 'http://x/a/..', 'http://x/a/.', 'http://x/../../',
  'http://x/a b', 'http://x/a"b<c>d`e{f}g', 'http://x/ü', 'http://x/%zz', 'http://x/a\\b', 'foo://x/a\\b',
  'http://x/a?b?c#d#e', "http://x/?'", "foo://x/?'", 'http://x/#`', 'http://x/#a b', 'http://x/?a b',
  'http://x/a^b', 'http://x/a|b', 'http://x/[]', 'http://x/;a=b', 'http://x/%2e%2E', 'http://x/.%2e/',
  'http://x/a/..%2f', 'http://x/?"#<>', 'http://x/#"<>', 'http://x/?ü#ü', 'http://x/\u0001\u007f', 'http://x/?\u0001',
  'http://x/#\u0001', 'http://x/?', 'http://x/#', 'http://x/?#', 'http://x/a/b/c/../../../../d',
  'http://x/a/.//b', 'http://x/.../', 'http://x/%2e.', 'http://x/a%2F..', 'http://x/%',
  // Non-special URLs and opaque paths.
  'mailto:a@b.c', 'mailto:A B', 'data:text/plain,a b', 'data:text/html,a b #x', 'data:a b ?q', 'javascript:alert(1)',
  'sc:\\../', 'sc::a@example.net', 'sc:/a/../b', 'sc://ñ/', 'sc://a b/', 'sc://a%b/', 'sc://@/', 'sc://a:b@/',
  'sc://x:65536/', 'sc://x:1/', 'sc:///x', 'sc://', 'sc:', 'sc:/.//x', 'non-spec:/.//', 'non-spec:/..//p',
  "sc://a/b?c'd", 'sc://x/\u0000', 'urn:isbn:0', 'sc://a<b/', 'sc://a^b/', 'sc://a|b/', 'sc://a\u0001b/',
  'sc://a\u007fb/', 'sc://[::1]:80/', 'sc://h/a\\b', 'sc:opaque\u0001\u007f?q#f', 'sc://ü.com/', 'sc://UPPER/',
  'sc://h/%2e/./a', 'sc:/', 'sc:?q', 'sc:#f', 'sc://h?q#f', 'sc://h:/', 'sc://h:0080/',
  // Links as a user might paste them.
  'example.com', 'www.example.com/path', '//example.com/', 'HTTPS://Example.COM/Path', 'https://example.com/a%20b',
  'http://localhost:3000/', 'https://github.com/user/repo/issues?q=is%3Aopen+label%3Abug#top',
];

const relative = [
  ['http://example.com/a/b?q#f',
    ['', 'c', './c', '../c', '/c', '//other/c', '?x', '#y', '\\\\other\\x', '..', '...', 'http:c', 'https:c',
      'http:/c', 'http:\\\\h\\c', ' ', '\t#f', 'c?d#e', '../../../../c', ';x', '%2e%2e/c']],
  ['file:///C:/a/b', ['..', '../..', '/x', 'D:', 'c', '?q', '#f', '//h/x', 'file:y', 'C|', '/C:/y', '\\x']],
  ['file://host/x/y', ['/C:/y', 'C|/y', 'z', '//', '///']],
  ['mailto:x?q', ['#f', 'y', '?z', '']],
  ['sc://h/a/b', ['c', '//x', '/x', '?q', '../../..', '\\c']],
  ['sc:/a/b', ['c', '//x/y', '..']],
];

// Where this Node release departs from the standard, the standard's answer
// replaces Node's and the case says why.
const corrections = [
  {
    input: 'http://1\u05d0.com/',
    why: 'UTS #46 CheckBidi: a right-to-left label must not begin with a digit (RFC 5893 rule 1)',
    expected: { failure: true },
  },
  {
    input: 'http://\u0661/',
    why: 'UTS #46 CheckBidi: an Arabic-Indic digit cannot begin a label (RFC 5893 rule 1)',
    expected: { failure: true },
  },
  {
    input: 'http://x/a^b',
    why: 'the path percent-encode set holds "^" since the standard\'s 2025 revision',
    expected: { href: 'http://x/a%5Eb', pathname: '/a%5Eb' },
  },
  {
    input: 'data:text/html,a b #x',
    why: 'an opaque path encodes a space right before "?" or "#" since the standard\'s 2025 revision',
    expected: { href: 'data:text/html,a b%20#x', pathname: 'text/html,a b%20' },
  },
  {
    input: 'data:a b ?q',
    why: 'an opaque path encodes a space right before "?" or "#" since the standard\'s 2025 revision',
    expected: { href: 'data:a b%20?q', pathname: 'a b%20' },
  },
  {
    input: '../../..',
    base: 'sc://h/a/b',
    why: 'a final ".." appends an empty segment after shortening, even an empty path',
    expected: { href: 'sc://h/', pathname: '/' },
  },
];

function correct(out) {
  const fix = corrections.find((c) => c.input === out.input && c.base === out.base);
  if (!fix) return out;
  if (fix.expected.failure) {
    const where = out.base === undefined ? { input: out.input } : { input: out.input, base: out.base };
    return { ...where, failure: true, corrected: fix.why };
  }
  return { ...out, ...fix.expected, corrected: fix.why };
}

function record(input, base) {
  const out = { input };
  if (base !== undefined) out.base = base;
  let u;
  try {
    u = base === undefined ? new URL(input) : new URL(input, base);
  } catch {
    out.failure = true;
    return out;
  }
  for (const k of ['href', 'protocol', 'username', 'password', 'hostname', 'port', 'pathname', 'search', 'hash'])
    out[k] = u[k];
  return out;
}

const cases = inputs.map((i) => correct(record(i)));
for (const [base, list] of relative) for (const i of list) cases.push(correct(record(i, base)));

const file = new URL('./url_cases.json', import.meta.url);
const lines = cases.map((c) => JSON.stringify(c)).join(',\n');
writeFileSync(file, `{"generator":${JSON.stringify(`node ${process.version}`)},"cases":[\n${lines}\n]}\n`);
console.log(`${cases.length} cases, ${cases.filter((c) => c.failure).length} failures`);
