// Copies a text to the system clipboard. The page's own origin is not a
// secure context everywhere, so without the asynchronous clipboard the copy
// goes through a selected, hidden text field.

export async function copyText(text: string, doc: Document = document): Promise<void> {
  if (doc.defaultView?.navigator.clipboard?.writeText) {
    await doc.defaultView.navigator.clipboard.writeText(text);
    return;
  }
  const field = doc.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  doc.body.append(field);
  field.select();
  try {
    if (!doc.execCommand('copy')) throw new Error('copy refused');
  } finally {
    field.remove();
  }
}
