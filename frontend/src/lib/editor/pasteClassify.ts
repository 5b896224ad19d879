// Whether pasted plain text is source code that should be fenced. Markdown
// pasted into the editor stays Markdown: only text whose lines are plainly
// statements of a program, and not Markdown, counts as code.
//
// Every test here is anchored at a line start or scans with a class that
// excludes its own opening character, so a paste of any size and shape is
// judged in time linear in its length.

const FENCE = /^ {0,3}(?:```|~~~)/;
const HEADING = /^ {0,3}#{1,6}[ \t]+\S/;
const LIST_ITEM = /^ {0,3}(?:[-+*]|\d{1,9}[.)])[ \t]+\S/;
const QUOTE = /^ {0,3}>/;
const INLINE_LINK = /\[[^[\]\n]*\]\([^()\s]*\)/;
const INLINE_STRONG = /\*\*[^*\n]+\*\*/;
const INDENTED = /^(?:[ \t]{2,}|\t)/;

const PREPROCESSOR = /^#(?:include|define|undef|ifn?def|if|elif|else|endif|pragma)\b/;
const COMMENT_START = /^\s*(?:\/\/|\/\*|\*\/)/;
const BLOCK_COMMENT_START = /^\s*\/\*/;
const DECLARATION =
  /^\s*(?:export|const|let|var|function|func|fn|pub|def|class|struct|enum|impl|use|return|async|await|interface|type|static|public|private|protected)\b/;
// A declaration keyword begins prose lines too ("let it rest"): only with
// program punctuation beside it is it a statement.
const PROGRAM_PUNCTUATION = /[=(){}[\];:<>]/;
const IMPORT = /^\s*(?:(?:import|from)\s+[\w.]+(?:\s+import\b.*)?$|import\s*["'({]|package\s+[\w.]+$)/;
const PYTHON_HEADER = /^\s*(?:if|elif|for|while|with|except)\b/;
const PYTHON_BARE_HEADER = /^\s*(?:else|try|finally)\s*:$/;
const COMPARISON_OR_CALL = /[=<>()[\]]/;
const ASSIGNMENT = /^\s*[A-Za-z_$][\w$.]*(?:\[[^\]\n]*\])?\s*(?:[-+*/%|&^]|<<|>>)?=(?![=>])\s*\S/;
const CALL = /^\s*[A-Za-z_$][\w$.:]*!?\(.*\)\s*;?$/;
const CLOSING = /^\s*[)\]}]+[;,)]*$/;
const JSON_KEY = /^\s*"[^"\n]*"\s*:/;
const STATEMENT_END = /[;{}([]$/;

/** A line of a program: statement endings, declarations, calls, assignments, comments. */
function isStatement(line: string): boolean {
  if (STATEMENT_END.test(line) || line.endsWith('*/') || line.endsWith('):')) return true;
  if (PREPROCESSOR.test(line) || COMMENT_START.test(line) || IMPORT.test(line)) return true;
  if (DECLARATION.test(line) && PROGRAM_PUNCTUATION.test(line)) return true;
  return (
    isPythonHeader(line) || ASSIGNMENT.test(line) || CALL.test(line) || CLOSING.test(line) || JSON_KEY.test(line)
  );
}

function isPythonHeader(line: string): boolean {
  if (!line.endsWith(':')) return false;
  return PYTHON_BARE_HEADER.test(line) || (PYTHON_HEADER.test(line) && COMPARISON_OR_CALL.test(line));
}

/** Headings, list items, quotes and table rows. */
function isMarkdownBlock(line: string): boolean {
  return HEADING.test(line) || LIST_ITEM.test(line) || QUOTE.test(line) || isTableRow(line);
}

function isTableRow(line: string): boolean {
  const t = line.trim();
  return t.length > 1 && t.startsWith('|') && t.endsWith('|');
}

/** Whether pasted plain text is plainly source code and not Markdown. */
export function looksLikeCode(text: string): boolean {
  let lines = 0;
  let nonBlank = 0;
  let code = 0;
  let markdown = 0;
  let indented = 0;
  let inComment = false;
  let inListItem = false;
  // Line by line without splitting: a paste that shows itself Markdown early costs little.
  for (let start = 0; start <= text.length; ) {
    let stop = text.indexOf('\n', start);
    if (stop < 0) stop = text.length;
    const line = text.slice(start, stop).trimEnd();
    start = stop + 1;
    lines++;
    if (!line) continue;
    nonBlank++;
    // A fence is Markdown's own way of holding code: the paste is Markdown.
    if (!inComment && FENCE.test(line)) return false;
    if (inComment) {
      code++;
      inComment = !line.includes('*/');
      continue;
    }
    const lineIndented = INDENTED.test(line);
    // The indented lines under a list item are that item's continuation.
    if (inListItem && lineIndented) continue;
    inListItem = LIST_ITEM.test(line);
    if (BLOCK_COMMENT_START.test(line)) inComment = !line.includes('*/', line.indexOf('/*') + 2);
    if (lineIndented) indented++;
    if (isMarkdownBlock(line)) markdown++;
    else if (isStatement(line)) code++;
    else if (INLINE_LINK.test(line) || INLINE_STRONG.test(line)) markdown++;
  }
  if (nonBlank < 2) return false;
  if (markdown === 0 && indented > 0.6 * lines) return true;
  return code >= 2 && code >= 0.6 * nonBlank && code >= 2 * markdown;
}
