import { HighlightStyle } from '@codemirror/language';
import { tags as t } from '@lezer/highlight';

/**
 * The editor's token colours: the tags CodeMirror's own default colours,
 * each colour a variable of the page's scheme (app.css), since that default
 * is made for a white ground and its marks (a task's [x], a fence's
 * language) all but vanish on the dark one.
 */
export const editorHighlightStyle = HighlightStyle.define([
  { tag: t.meta, color: 'var(--edit-meta)' },
  { tag: t.link, textDecoration: 'underline' },
  { tag: t.heading, textDecoration: 'underline', fontWeight: 'bold' },
  { tag: t.emphasis, fontStyle: 'italic' },
  { tag: t.strong, fontWeight: 'bold' },
  { tag: t.strikethrough, textDecoration: 'line-through' },
  { tag: t.keyword, color: 'var(--edit-keyword)' },
  { tag: [t.atom, t.bool, t.url, t.contentSeparator, t.labelName], color: 'var(--edit-atom)' },
  { tag: [t.literal, t.inserted], color: 'var(--edit-literal)' },
  { tag: [t.string, t.deleted], color: 'var(--edit-string)' },
  { tag: [t.regexp, t.escape, t.special(t.string)], color: 'var(--edit-escape)' },
  { tag: t.definition(t.variableName), color: 'var(--edit-definition)' },
  { tag: t.local(t.variableName), color: 'var(--edit-local)' },
  { tag: [t.typeName, t.namespace], color: 'var(--edit-type)' },
  { tag: t.className, color: 'var(--edit-class)' },
  { tag: [t.special(t.variableName), t.macroName], color: 'var(--edit-macro)' },
  { tag: t.definition(t.propertyName), color: 'var(--edit-property)' },
  { tag: t.comment, color: 'var(--edit-comment)' },
  { tag: t.invalid, color: 'var(--edit-invalid)' },
]);
