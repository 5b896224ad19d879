// Turns the bundled TextMate grammars into the binary syntax dump that the
// highlighter embeds, so that loading it at run time parses no JSON.
//
// Usage: node make-dump.mjs <output.bin>
//
// Layout (all integers little-endian u32; NONE = 0xffffffff):
//   header   magic "QNSD", version, then (offset, count) of: string table,
//            string bytes, rules, lists, grammars
//   strings  (byte offset, byte length) per string id
//   rules    one offset word per rule, then the rule records: a mask of the
//            fields present, then their values (see rule() for the order)
//   lists    flat u32 array; every list is an (offset, count) pair into it
//   grammars 14 words per grammar (see grammar()); grammar 0 is "Plain Text"
//
// A rule keeps the raw grammar's shape (the engine resolves includes and
// repositories itself, per root grammar, the way TextMate does). Only the
// JavaScript truthiness of the raw fields is settled here, so the engine
// never has to know how a value was spelt in JSON.
import fs from 'node:fs'
import path from 'node:path'
import { bundledGrammars } from './bundled-grammars.mjs'

const NONE = 0xffffffff
const VERSION = 2

class DumpWriter {
  strings = []
  stringIds = new Map()
  rules = []
  ruleOfObject = new Map()
  leafRules = new Map()
  lists = []
  grammars = []

  str(value) {
    if (typeof value !== 'string')
      return NONE
    let id = this.stringIds.get(value)
    if (id === undefined) {
      id = this.strings.length
      this.strings.push(value)
      this.stringIds.set(value, id)
    }
    return id
  }

  list(words) {
    const offset = this.lists.length
    this.lists.push(...words)
    return [offset, words.length]
  }

  // Captures become a dense array indexed by capture number, holes as NONE.
  captures(raw) {
    if (!raw || typeof raw !== 'object')
      return [0, 0]
    const keys = Object.keys(raw).filter(k => k !== '$vscodeTextmateLocation')
    let max = 0
    for (const k of keys) max = Math.max(max, Number.parseInt(k, 10) || 0)
    const slots = Array.from({ length: keys.length ? max + 1 : 0 }, () => NONE)
    for (const k of keys) {
      const index = Number.parseInt(k, 10)
      if (Number.isNaN(index))
        continue
      slots[index] = this.rule(raw[k])
    }
    return this.list(slots)
  }

  patterns(raw) {
    if (!Array.isArray(raw))
      return [0, 0]
    return this.list(raw.filter(p => p && typeof p === 'object').map(p => this.rule(p)))
  }

  repository(raw) {
    if (!raw || typeof raw !== 'object')
      return [0, 0]
    const names = Object.keys(raw).filter(k => raw[k] && typeof raw[k] === 'object')
    names.sort((a, b) => (Buffer.compare(Buffer.from(a), Buffer.from(b))))
    const words = []
    for (const name of names) words.push(this.str(name), this.rule(raw[name]))
    const [offset, count] = this.list(words)
    return [offset, count / 2]
  }

  // A raw object reached twice (say `captures` standing in for both
  // `beginCaptures` and `endCaptures`) is one rule, as it is to TextMate.
  // Leaf rules that only name a scope are shared by content: they never
  // become rules of their own at run time, so their identity is not seen.
  rule(raw) {
    const known = this.ruleOfObject.get(raw)
    if (known !== undefined)
      return known
    const truthy = v => (typeof v === 'string' && v.length > 0) ? v : undefined
    const values = [
      this.str(truthy(raw.name)),
      this.str(truthy(raw.contentName)),
      this.str(truthy(raw.match)),
      this.str(typeof raw.begin === 'string' ? raw.begin : undefined),
      this.str(truthy(raw.end)),
      this.str(truthy(raw.while)),
      this.str(truthy(raw.include)),
      (raw.applyEndPatternLast ? 1 : 0) | (raw.patterns ? 2 : 0),
    ]
    const leafKey = values.slice(2, 7).every(v => v === NONE) && values[7] === 0 && !raw.captures
      && !raw.beginCaptures && !raw.endCaptures && !raw.whileCaptures && !raw.repository
      ? `${values[0]}:${values[1]}`
      : null
    if (leafKey !== null && this.leafRules.has(leafKey)) {
      const index = this.leafRules.get(leafKey)
      this.ruleOfObject.set(raw, index)
      return index
    }
    const index = this.rules.length
    this.rules.push(null)
    this.ruleOfObject.set(raw, index)
    if (leafKey !== null)
      this.leafRules.set(leafKey, index)
    const lists = [
      this.patterns(raw.patterns),
      this.captures(raw.captures),
      this.captures(raw.beginCaptures || raw.captures),
      this.captures(raw.endCaptures || raw.captures),
      this.captures(raw.whileCaptures || raw.captures),
      this.repository(raw.repository),
    ]
    // Variable-length record: a mask of the fields present, then their values.
    let mask = 0
    const words = []
    const FLAGS = 7
    values.forEach((v, bit) => {
      if (bit === FLAGS ? v !== 0 : v !== NONE) { mask |= 1 << bit; words.push(v) }
    })
    lists.forEach(([offset, count], i) => {
      if (count > 0) { mask |= 1 << (values.length + i); words.push(offset, count) }
    })
    this.rules[index] = [mask, ...words]
    return index
  }

  grammar(g, linkedWithIncluder) {
    const self = this.rule({ patterns: g.raw.patterns ?? [], name: g.raw.scopeName })
    const repository = this.repository(g.raw.repository)
    const injections = []
    for (const [selector, rule] of Object.entries(g.raw.injections ?? {}))
      injections.push(this.str(selector), this.rule(rule))
    const [injOffset, injCount] = this.list(injections)
    const aliases = this.list(g.aliases.map(a => this.str(a)))
    const extensions = this.list(g.extensions.map(e => this.str(e)))
    this.grammars.push([
      this.str(g.raw.scopeName), this.str(g.name), this.str(g.displayName),
      ...aliases, ...extensions, self, ...repository, injOffset, injCount / 2,
      g.hidden ? 1 : 0, linkedWithIncluder ? 1 : 0,
    ])
  }

  bytes() {
    const stringBytes = this.strings.map(s => Buffer.from(s, 'utf8'))
    const table = []
    let at = 0
    for (const b of stringBytes) { table.push(at, b.length); at += b.length }
    const pad = (4 - (at % 4)) % 4
    const ruleOffsets = []
    let ruleWords = 0
    for (const r of this.rules) { ruleOffsets.push(ruleWords); ruleWords += r.length }
    const sections = [
      Uint32Array.from(table),
      Buffer.concat([...stringBytes, Buffer.alloc(pad)]),
      Uint32Array.from([...ruleOffsets, ...this.rules.flat()]),
      Uint32Array.from(this.lists),
      Uint32Array.from(this.grammars.flat()),
    ]
    const counts = [this.strings.length, at, this.rules.length, this.lists.length, this.grammars.length]
    const header = new Uint32Array(2 + 2 * sections.length)
    header[0] = 0x44534e51 // "QNSD"
    header[1] = VERSION
    let offset = header.byteLength
    sections.forEach((s, i) => {
      header[2 + 2 * i] = offset
      header[3 + 2 * i] = counts[i]
      offset += s.byteLength
    })
    return Buffer.concat([Buffer.from(header.buffer), ...sections.map(s => Buffer.from(s.buffer, s.byteOffset, s.byteLength))])
  }
}

// The grammars the engine links together with the grammar that includes
// them, instead of once a tokenizer reaches them: a rule is linked in the
// repository of the path that first reaches it, so where a rule that only
// includes brings a repository of its own, the order of reaching decides
// what some includes resolve to. Such a grammar, and every grammar that
// includes one of them directly or through others, keeps its includer's order.
function linkedWithIncluder(grammars) {
  const scopes = new Set(grammars.map(g => g.raw.scopeName))
  const facts = new Map()
  for (const g of grammars) {
    const fact = { nested: false, includes: new Set() }
    const visit = (rule, top) => {
      if (!rule || typeof rule !== 'object') return
      const include = typeof rule.include === 'string' ? rule.include : ''
      if (include && !include.startsWith('#') && include !== '$self' && include !== '$base') {
        const scope = include.split('#')[0]
        if (scopes.has(scope)) fact.includes.add(scope)
      }
      if (!top && !rule.match && !rule.begin && Object.keys(rule.repository ?? {}).length > 0) fact.nested = true
      for (const p of Array.isArray(rule.patterns) ? rule.patterns : []) visit(p, false)
      for (const key of ['captures', 'beginCaptures', 'endCaptures', 'whileCaptures'])
        for (const c of Object.values(rule[key] ?? {})) visit(c, false)
      for (const r of Object.values(rule.repository ?? {})) visit(r, false)
    }
    visit(g.raw, true)
    for (const r of Object.values(g.raw.injections ?? {})) visit(r, false)
    facts.set(g.raw.scopeName, fact)
  }
  const linked = new Set([...facts].filter(([, f]) => f.nested).map(([scope]) => scope))
  for (let changed = true; changed;) {
    changed = false
    for (const [scope, f] of facts)
      if (!linked.has(scope) && [...f.includes].some(s => linked.has(s))) { linked.add(scope); changed = true }
  }
  return linked
}

function main() {
  const out = process.argv[2]
  if (!out) {
    console.error('usage: node make-dump.mjs <output.bin>')
    process.exit(2)
  }
  const writer = new DumpWriter()
  writer.grammar({
    name: 'plaintext', displayName: 'Plain Text', aliases: ['text', 'txt', 'plain'],
    extensions: [], hidden: false, raw: { scopeName: 'text.plain', patterns: [] },
  }, false)
  const grammars = bundledGrammars()
  const linked = linkedWithIncluder(grammars)
  for (const g of grammars) writer.grammar(g, linked.has(g.raw.scopeName))
  fs.mkdirSync(path.dirname(out), { recursive: true })
  fs.writeFileSync(`${out}.tmp`, writer.bytes())
  fs.renameSync(`${out}.tmp`, out)
}

main()
