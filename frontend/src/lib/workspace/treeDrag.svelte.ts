// Moving notes and folders by dragging tree rows with the pointer: a press
// prepares, 6 px of travel starts, every move finds the folder under the
// pointer, and the release asks for the move when that folder may take it.

import { isValidDrop, type DragItem } from './tree.ts';
import { passedDragThreshold, type Point } from './placement.ts';

export interface DragSource extends DragItem {
  /** The note's path, or the folder's absolute path. */
  path: string;
  isFolder: boolean;
  label: string;
}

export interface MoveRequest {
  path: string;
  /** Workspace-relative folder ("" for the root). */
  dest: string;
  /** The folder key to open ("" for the root). */
  target: string;
  isFolder: boolean;
}

export class TreeDrag {
  /** The row being dragged, once the drag has started. */
  dragged = $state<DragSource | null>(null);
  /** The highlighted drop target: a folder key, "" for the root, null for none. */
  target = $state<string | null>(null);
  /** Where the ghost's top-left corner is. */
  ghost = $state<Point | null>(null);

  private pending: { source: DragSource; start: Point; grab: Point } | null = null;
  private justDropped = false;

  get preparing(): boolean {
    return this.pending !== null;
  }

  /** A press of the primary button on a row; `grab` is the press point within the row. */
  press(source: DragSource, point: Point, grab: Point): void {
    this.pending = { source, start: point, grab };
  }

  /** A pointer move with the folder key under it. Answers true while a drag is running. */
  move(point: Point, under: string): boolean {
    const p = this.pending;
    if (!p) return false;
    if (!this.dragged) {
      if (!passedDragThreshold(p.start, point)) return false;
      this.dragged = p.source;
    }
    this.ghost = { x: point.x - p.grab.x, y: point.y - p.grab.y };
    this.target = isValidDrop(p.source, under) ? under : null;
    return true;
  }

  /**
   * The release (or a cancelled pointer, with `under` null): the move to ask
   * for, or null. A release that ends a drag swallows the click after it.
   */
  release(under: string | null): MoveRequest | null {
    const p = this.pending;
    const dragged = this.dragged;
    const highlighted = this.target;
    this.pending = null;
    this.dragged = null;
    this.target = null;
    this.ghost = null;
    if (!p || !dragged) return null;
    this.justDropped = true;
    setTimeout(() => (this.justDropped = false));
    if (highlighted === null || under === null || !isValidDrop(p.source, under)) return null;
    return { path: p.source.path, dest: under.replace(/\/$/, ''), target: under, isFolder: p.source.isFolder };
  }

  /** True for the click that follows the end of a drag. */
  swallowsClick(): boolean {
    return this.justDropped;
  }
}
