// The reference side of bench_highlight: vscode-textmate + vscode-oniguruma
// tokenize the same corpus files, single-threaded, grammars pre-loaded.
//
// Usage: node reference-bench.mjs <tools dir> <corpus dir>
// Corpus dir: <lang>.snippets.txt and <lang>.large.txt per language.
// Prints JSON: { "<lang>": { "snippets_ms": n, "large_ms": n }, ... }
import fs from 'node:fs'
import path from 'node:path'
import { pathToFileURL } from 'node:url'

const [toolsDir, corpusDir, iterationsText] = process.argv.slice(2)
const iterations = Number(iterationsText ?? 20)
const { loadReferenceGrammars } = await import(pathToFileURL(path.join(toolsDir, 'reference-tokens.mjs')))
const vsctm = (await import(pathToFileURL(path.join(toolsDir, 'node_modules', 'vscode-textmate', 'release', 'main.js')))).default

function tokenizeAll(grammar, lines) {
  let state = vsctm.INITIAL
  let tokens = 0
  for (const line of lines) {
    const r = grammar.tokenizeLine(line, state)
    state = r.ruleStack
    tokens += r.tokens.length
  }
  return tokens
}

function millis(fn) {
  const start = process.hrtime.bigint()
  fn()
  return Number(process.hrtime.bigint() - start) / 1e6
}

const grammars = await loadReferenceGrammars()
const result = {}
for (const file of fs.readdirSync(corpusDir).filter(f => f.endsWith('.snippets.txt')).sort()) {
  const name = file.slice(0, -'.snippets.txt'.length)
  const grammar = grammars.get(name)
  const snippets = fs.readFileSync(path.join(corpusDir, file), 'utf8').split('\f').map(s => s.split('\n'))
  const large = fs.readFileSync(path.join(corpusDir, `${name}.large.txt`), 'utf8').split('\n')
  for (const s of snippets) tokenizeAll(grammar, s)  // warm-up: compiles the patterns
  const snippetsMs = millis(() => { for (let i = 0; i < iterations; ++i) for (const s of snippets) tokenizeAll(grammar, s) })
  const largeMs = millis(() => tokenizeAll(grammar, large))
  result[name] = { snippets_ms: snippetsMs, large_ms: largeMs }
}
process.stdout.write(JSON.stringify(result))
