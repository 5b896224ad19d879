// Reference tokens for the differential test: vscode-textmate (with
// vscode-oniguruma) tokenizes every snippet of the corpus with the bundled
// grammars, and the scope stacks of each token are written as JSON.
//
// Usage: node reference-tokens.mjs <snippet dir> <output.json>
// A snippet file is named after its grammar (python.txt) and holds snippets
// separated by lines of "=====8<=====". Output:
//   { "python": [ [ [ [text, "scope scope ..."], ... ] per line ] per snippet ] }
import fs from 'node:fs'
import path from 'node:path'
import { createRequire } from 'node:module'
import vsctm from 'vscode-textmate'
import oniguruma from 'vscode-oniguruma'
import { bundledGrammars } from './bundled-grammars.mjs'

export const SNIPPET_SEPARATOR = '=====8<=====\n'

export async function loadReferenceGrammars() {
  const require = createRequire(import.meta.url)
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'))
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength))
  const grammars = bundledGrammars()
  const byScope = new Map(grammars.map(g => [g.raw.scopeName, g.raw]))
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: patterns => new oniguruma.OnigScanner(patterns),
      createOnigString: text => new oniguruma.OnigString(text),
    }),
    loadGrammar: async scope => structuredClone(byScope.get(scope)) ?? null,
  })
  const byName = new Map()
  for (const g of grammars)
    byName.set(g.name, await registry.loadGrammar(g.raw.scopeName))
  return byName
}

export function readSnippets(file) {
  const text = fs.readFileSync(file, 'utf8')
  return text.split(SNIPPET_SEPARATOR).map(s => s.replace(/\n$/, ''))
}

function tokenize(grammar, snippet) {
  let state = vsctm.INITIAL
  return snippet.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, state)
    state = result.ruleStack
    return result.tokens
      .map(t => [line.slice(t.startIndex, Math.min(t.endIndex, line.length)), t.scopes.join(' ')])
      .filter(([text]) => text.length > 0)
  })
}

async function main() {
  const [dir, out] = process.argv.slice(2)
  if (!dir || !out) {
    console.error('usage: node reference-tokens.mjs <snippet dir> <output.json>')
    process.exit(2)
  }
  const grammars = await loadReferenceGrammars()
  const result = {}
  for (const file of fs.readdirSync(dir).filter(f => f.endsWith('.txt')).sort()) {
    const name = path.basename(file, '.txt')
    const grammar = grammars.get(name)
    if (!grammar)
      throw new Error(`snippet file ${file} names no bundled grammar`)
    result[name] = readSnippets(path.join(dir, file)).map(s => tokenize(grammar, s))
  }
  fs.writeFileSync(`${out}.tmp`, JSON.stringify(result))
  fs.renameSync(`${out}.tmp`, out)
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fs.realpathSync(new URL(import.meta.url).pathname))
  await main()
