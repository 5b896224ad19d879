// The reference side of bench_highlight: vscode-textmate + vscode-oniguruma
// tokenize the same files, each from the initial state as one code block.
// It answers one pass at a time, so that the benchmark can take turns with
// its own passes and both sides run under the same load.
//
// Usage: node reference-bench.mjs <tools dir> <corpus.json>
// corpus.json: { "<language>": ["<file>", ...], ... }
// Reads language names, one a line; for each, tokenizes that language's
// files once (after a first pass that compiles the patterns, the first time
// the language is asked for) and writes the pass's time in ms on a line.
import fs from 'node:fs'
import path from 'node:path'
import readline from 'node:readline'
import { pathToFileURL } from 'node:url'

const [toolsDir, manifestPath] = process.argv.slice(2)
const { loadReferenceGrammars } = await import(pathToFileURL(path.join(toolsDir, 'reference-tokens.mjs')))
const vsctm = (await import(pathToFileURL(path.join(toolsDir, 'node_modules', 'vscode-textmate', 'release', 'main.js')))).default

function tokenizeFile(grammar, lines) {
  let state = vsctm.INITIAL
  let tokens = 0
  for (const line of lines) {
    const r = grammar.tokenizeLine(line, state)
    state = r.ruleStack
    tokens += r.tokens.length
  }
  return tokens
}

const grammars = await loadReferenceGrammars()
const manifest = JSON.parse(fs.readFileSync(manifestPath, 'utf8'))
const warmed = new Set()
process.stdout.write('ready\n')
for await (const name of readline.createInterface({ input: process.stdin })) {
  const grammar = grammars.get(name)
  if (!grammar || !manifest[name]) {
    process.stdout.write('0\n')
    continue
  }
  const texts = manifest[name].map((f) => {
    const lines = fs.readFileSync(f, 'utf8').split('\n')
    if (lines.at(-1) === '')
      lines.pop()
    return lines
  })
  const pass = () => { for (const lines of texts) tokenizeFile(grammar, lines) }
  if (!warmed.has(name)) {
    pass()
    warmed.add(name)
  }
  const start = process.hrtime.bigint()
  pass()
  process.stdout.write(`${Number(process.hrtime.bigint() - start) / 1e6}\n`)
}
