// The reference side of bench_highlight: vscode-textmate + vscode-oniguruma
// tokenize the same files, each from the initial state as one code block,
// grammars loaded and patterns compiled by a first pass.
//
// Usage: node reference-bench.mjs <tools dir> <corpus.json> <passes>
// corpus.json: { "<language>": ["<file>", ...], ... }
// Prints JSON: { "<language>": fastest pass in ms, ... }
import fs from 'node:fs'
import path from 'node:path'
import { pathToFileURL } from 'node:url'

const [toolsDir, manifestPath, passesText] = process.argv.slice(2)
const passes = Number(passesText ?? 5)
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
const result = {}
for (const [name, files] of Object.entries(manifest)) {
  const grammar = grammars.get(name)
  const texts = files.map((f) => {
    const lines = fs.readFileSync(f, 'utf8').split('\n')
    if (lines.at(-1) === '')
      lines.pop()
    return lines
  })
  const pass = () => { for (const lines of texts) tokenizeFile(grammar, lines) }
  pass()
  let best = Infinity
  for (let i = 0; i < passes; ++i) {
    const start = process.hrtime.bigint()
    pass()
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6)
  }
  result[name] = best
}
process.stdout.write(JSON.stringify(result))
