// Moves a floating element (menu, dialog, drag ghost, search) to the end of
// the page's body, out of the side bar, which fades while the user types.

export function portal(node: HTMLElement): { destroy(): void } {
  node.ownerDocument.body.appendChild(node);
  return { destroy: () => node.remove() };
}
