// How the shown panes fit the main window. Each pane keeps a usable minimum size; a side-by-side split
// whose two sides cannot both have theirs stacks them instead, and when the panes are still taller
// than the window the least recently used ones fold to their headers, so nothing is squeezed,
// overlapped or scrolled sideways.
import type { Pane } from './panes';
import { isSplit, type Axis, type LayoutNode, type Split } from './tree';

export type Size = { width: number; height: number };

// The smallest size at which each pane's content works: the canvas's toolbars and board, the
// readers' page area, the composer, a few list rows.
export const paneMinimum: Record<Pane, Size> = {
  canvas: { width: 560, height: 300 },
  item: { width: 320, height: 220 },
  chat: { width: 320, height: 174 },
  deliverables: { width: 280, height: 160 },
  visualization: { width: 300, height: 200 },
};

// A folded pane shows only its header (34 px and its border) across at least this width.
export const foldedSize: Size = { width: 200, height: 36 };
// The divider between two shown children.
export const dividerSize = 4;

export type Fitted = { tree: LayoutNode | null; folded: Pane[] };

// The tree with only the shown panes: a split with one shown side becomes that side.
export function prune(node: LayoutNode, shown: Record<Pane, boolean>): LayoutNode | null {
  if (!isSplit(node)) return shown[node] ? node : null;
  const first = prune(node.first, shown);
  const second = prune(node.second, shown);
  if (first === null || second === null) return first ?? second;
  return { ...node, first, second };
}

// The smallest size of a node along both axes, with the folded panes at their header's size.
export function minimumSize(node: LayoutNode, folded: readonly Pane[]): Size {
  if (!isSplit(node)) return folded.includes(node) ? foldedSize : paneMinimum[node];
  const [a, b] = [minimumSize(node.first, folded), minimumSize(node.second, folded)];
  return node.axis === 'horizontal'
    ? { width: a.width + dividerSize + b.width, height: Math.max(a.height, b.height) }
    : { width: Math.max(a.width, b.width), height: a.height + dividerSize + b.height };
}

// A split turned from side by side to one above the other: the first side keeps its share, now of the
// height, stored apart from the side-by-side one.
function stacked(split: Split, first: LayoutNode, second: LayoutNode): Split {
  return { ...split, split: `${split.split}Stacked`, axis: 'vertical', first, second };
}

// Stacks, from the outside in, every side-by-side split too wide for the width it gets. A split
// holding a folded pane directly stacks too: a header strip belongs above or below its neighbour.
function fitWidth(node: LayoutNode, width: number, folded: readonly Pane[]): LayoutNode {
  if (!isSplit(node)) return node;
  const holdsFolded = [node.first, node.second].some((child) => !isSplit(child) && folded.includes(child));
  const need = minimumSize(node, folded).width;
  if (node.axis === 'horizontal' && (need > width || holdsFolded)) {
    return stacked(node, fitWidth(node.first, width, folded), fitWidth(node.second, width, folded));
  }
  if (node.axis === 'vertical') return { ...node, first: fitWidth(node.first, width, folded), second: fitWidth(node.second, width, folded) };
  // Side by side and wide enough: each side gets at least its minimum, the rest is shared out.
  const [a, b] = [minimumSize(node.first, folded).width, minimumSize(node.second, folded).width];
  const spare = width - dividerSize - a - b;
  return { ...node, first: fitWidth(node.first, a + spare, folded), second: fitWidth(node.second, b + spare, folded) };
}

function shownLeaves(node: LayoutNode | null): Pane[] {
  if (node === null) return [];
  return isSplit(node) ? [...shownLeaves(node.first), ...shownLeaves(node.second)] : [node];
}

// The layout that fits `space`: stacked where too narrow, then folding the least recently used
// panes (`recent` lists panes most recent first) while too tall. At least one pane stays open.
export function fitPanes(tree: LayoutNode, shown: Record<Pane, boolean>, space: Size, recent: readonly Pane[]): Fitted {
  const pruned = prune(tree, shown);
  if (pruned === null || space.width <= 0 || space.height <= 0) return { tree: pruned, folded: [] };
  const present = shownLeaves(pruned);
  const rank = (pane: Pane) => {
    const at = recent.indexOf(pane);
    return at < 0 ? recent.length + present.indexOf(pane) : at;
  };
  // The Data Canvas is the workspace's own view: it folds only when no other pane is left to fold.
  const foldOrder = [...present].sort((a, b) => Number(a === 'canvas') - Number(b === 'canvas') || rank(b) - rank(a));
  const folded: Pane[] = [];
  for (;;) {
    const fitted = fitWidth(pruned, space.width, folded);
    const open = present.length - folded.length;
    if (minimumSize(fitted, folded).height <= space.height || open <= 1) return { tree: fitted, folded };
    folded.push(foldOrder[folded.length]);
  }
}

// The lowest and highest share of a split's first child that leaves both children their minimum
// along the split's axis; where both cannot have it, the share that divides the shortfall evenly.
export function shareLimits(split: Split, length: number, folded: readonly Pane[]): { low: number; high: number } {
  const along = (node: LayoutNode, axis: Axis) => (axis === 'horizontal' ? minimumSize(node, folded).width : minimumSize(node, folded).height);
  const usable = length - dividerSize;
  if (usable <= 0) return { low: 0, high: 100 };
  const low = (along(split.first, split.axis) / usable) * 100;
  const high = 100 - (along(split.second, split.axis) / usable) * 100;
  if (low <= high) return { low, high };
  const even = (low + high) / 2;
  return { low: even, high: even };
}
