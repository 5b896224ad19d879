// The grammars we bundle, read from tm-grammars with their metadata. A
// grammar whose licence is not in the permissive list stops the build.
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { grammars as grammarInfo, injections as injectionInfo } from 'tm-grammars'

const here = path.dirname(fileURLToPath(import.meta.url))
const grammarDir = path.join(here, 'node_modules', 'tm-grammars', 'grammars')

export function bundledGrammars() {
  const config = JSON.parse(fs.readFileSync(path.join(here, 'grammars.json'), 'utf8'))
  const info = new Map([...grammarInfo, ...injectionInfo].map(g => [g.name, g]))
  return config.grammars.map((entry) => {
    const meta = info.get(entry.name)
    if (!meta)
      throw new Error(`grammar ${entry.name} is not in tm-grammars`)
    if (!config.licences.includes(meta.license))
      throw new Error(`grammar ${entry.name} has licence ${meta.license}, which is not permissive`)
    const raw = JSON.parse(fs.readFileSync(path.join(grammarDir, `${entry.name}.json`), 'utf8'))
    return {
      name: entry.name,
      hidden: !!entry.hidden,
      displayName: meta.displayName,
      aliases: meta.aliases ?? [],
      extensions: entry.extensions ?? [],
      licence: meta.license,
      raw,
    }
  })
}

