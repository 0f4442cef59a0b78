// How the shown panes fit the main window. Each pane keeps a usable minimum size; a side-by-side split
// whose two sides cannot both have theirs stacks them instead, a stacked pair too tall for the window
// goes side by side where the width allows, and when the panes are still taller than the window the
// ones with nothing to show fold to their headers first, then the least recently used, so nothing
// is squeezed, overlapped or scrolled sideways. A pane with nothing to show stays folded unless it
// was the last one used. Headers folded one above the other line up side by side where the width
// allows, leaving their height to the panes still open.
import { panes, type Pane } from './panes';
import { isSplit, type Axis, type LayoutNode, type Split } from './tree';

export type Size = { width: number; height: number };

// The smallest size at which each pane's content works: the canvas's toolbars and board (the page
// measures the canvas's own, see use-canvas-minimum), the readers' page area, the composer, a few
// list rows.
export type Minimums = Record<Pane, Size>;
export const paneMinimum: Minimums = {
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
// The canvas's measured minimum and the panes that have nothing to show.
export type FitOptions = { minimum?: Minimums; empty?: readonly Pane[] };

// The tree with only the shown panes: a split with one shown side becomes that side.
export function prune(node: LayoutNode, shown: Record<Pane, boolean>): LayoutNode | null {
  if (!isSplit(node)) return shown[node] ? node : null;
  const first = prune(node.first, shown);
  const second = prune(node.second, shown);
  if (first === null || second === null) return first ?? second;
  return { ...node, first, second };
}

// The smallest size of a node along both axes, with the folded panes at their header's size.
export function minimumSize(node: LayoutNode, folded: readonly Pane[], minimum: Minimums = paneMinimum): Size {
  if (!isSplit(node)) return folded.includes(node) ? foldedSize : minimum[node];
  const [a, b] = [minimumSize(node.first, folded, minimum), minimumSize(node.second, folded, minimum)];
  return node.axis === 'horizontal'
    ? { width: a.width + dividerSize + b.width, height: Math.max(a.height, b.height) }
    : { width: Math.max(a.width, b.width), height: a.height + dividerSize + b.height };
}

// A split turned from side by side to one above the other: the first side keeps its share, now of the
// height, stored apart from the side-by-side one.
function stacked(split: Split, first: LayoutNode, second: LayoutNode): Split {
  return { ...split, split: `${split.split}Stacked`, axis: 'vertical', first, second };
}

// Every pane of the node is folded to its header.
export function whollyFolded(node: LayoutNode, folded: readonly Pane[]): boolean {
  return shownLeaves(node).every((pane) => folded.includes(pane));
}

// Stacks, from the outside in, every side-by-side split too wide for the width it gets. A split
// holding a folded pane (or panes all folded) directly stacks too: header strips belong above or
// below their neighbour.
function fitWidth(node: LayoutNode, width: number, folded: readonly Pane[], minimum: Minimums): LayoutNode {
  if (!isSplit(node)) return node;
  const holdsFolded = [node.first, node.second].some((child) => whollyFolded(child, folded));
  const need = minimumSize(node, folded, minimum).width;
  if (node.axis === 'horizontal' && (need > width || holdsFolded)) {
    return stacked(node, fitWidth(node.first, width, folded, minimum), fitWidth(node.second, width, folded, minimum));
  }
  if (node.axis === 'vertical')
    return {
      ...node,
      first: fitWidth(node.first, width, folded, minimum),
      second: fitWidth(node.second, width, folded, minimum),
    };
  return acrossSides(node, width, folded, minimum, (side, room) => fitWidth(side, room, folded, minimum));
}

// Side by side and wide enough: each side gets at least its minimum width and the rest is shared
// out; `next` goes on into each side with the width it gets.
function acrossSides(
  split: Split,
  width: number,
  folded: readonly Pane[],
  minimum: Minimums,
  next: (side: LayoutNode, width: number) => LayoutNode,
): Split {
  const [a, b] = [minimumSize(split.first, folded, minimum).width, minimumSize(split.second, folded, minimum).width];
  const spare = width - dividerSize - a - b;
  return { ...split, first: next(split.first, a + spare), second: next(split.second, b + spare) };
}

// A stacked pair that takes the whole height and is too tall for it goes side by side where both
// sides fit across (its share stored apart from the stacked one); it is looked for from the outside
// in, through the sides of side-by-side splits, which take the whole height too.
function fitHeight(node: LayoutNode, space: Size, folded: readonly Pane[], minimum: Minimums): LayoutNode {
  if (!isSplit(node)) return node;
  const holdsFolded = [node.first, node.second].some((child) => whollyFolded(child, folded));
  const [a, b] = [minimumSize(node.first, folded, minimum), minimumSize(node.second, folded, minimum)];
  if (node.axis === 'vertical') {
    const tooTall = a.height + dividerSize + b.height > space.height;
    const across = a.width + dividerSize + b.width <= space.width && Math.max(a.height, b.height) <= space.height;
    if (!tooTall || !across || holdsFolded || node.split.endsWith('Stacked')) return node;
    const spare = space.width - dividerSize - a.width - b.width;
    return {
      ...node,
      split: `${node.split}Side`,
      axis: 'horizontal',
      first: fitHeight(node.first, { width: a.width + spare, height: space.height }, folded, minimum),
      second: fitHeight(node.second, { width: b.width + spare, height: space.height }, folded, minimum),
    };
  }
  const spare = space.width - dividerSize - a.width - b.width;
  return {
    ...node,
    first: fitHeight(node.first, { width: a.width + spare, height: space.height }, folded, minimum),
    second: fitHeight(node.second, { width: b.width + spare, height: space.height }, folded, minimum),
  };
}

// The members of a run of splits one above the other, from the top.
function column(node: LayoutNode): LayoutNode[] {
  return isSplit(node) && node.axis === 'vertical' ? [...column(node.first), ...column(node.second)] : [node];
}

// Lines up, in one row below the rest of their column, the headers of the folded panes that would
// stand one above the other, where the column is wide enough for them side by side.
function lineUpFolded(node: LayoutNode, width: number, folded: readonly Pane[], minimum: Minimums): LayoutNode {
  if (!isSplit(node)) return node;
  if (node.axis === 'horizontal')
    return acrossSides(node, width, folded, minimum, (side, room) => lineUpFolded(side, room, folded, minimum));
  const headers = column(node).filter((member): member is Pane => !isSplit(member) && folded.includes(member));
  const rowWidth = headers.length * (foldedSize.width + dividerSize) - dividerSize;
  if (headers.length < 2 || rowWidth > width)
    return {
      ...node,
      first: lineUpFolded(node.first, width, folded, minimum),
      second: lineUpFolded(node.second, width, folded, minimum),
    };
  const row = headers.slice(1).reduce<LayoutNode>(
    (left, pane, index) => ({
      split: `${node.split}Row${index}`,
      axis: 'horizontal',
      percent: 50,
      first: left,
      second: pane,
    }),
    headers[0],
  );
  const rest = prune(
    node,
    Object.fromEntries(panes.map((pane) => [pane, !headers.includes(pane)])) as Record<Pane, boolean>,
  );
  if (rest === null) return row;
  return {
    split: `${node.split}Folded`,
    axis: 'vertical',
    percent: 50,
    first: lineUpFolded(rest, width, folded, minimum),
    second: row,
  };
}

function shownLeaves(node: LayoutNode | null): Pane[] {
  if (node === null) return [];
  return isSplit(node) ? [...shownLeaves(node.first), ...shownLeaves(node.second)] : [node];
}

// The layout that fits `space`: stacked where too narrow, side by side where too tall and wide
// enough, then folding panes (`recent` lists panes most recent first) while too tall. A pane with
// nothing to show folds first, and stays folded unless it was used last; the two panes used last
// fold last of all. At least one pane stays open.
export function fitPanes(
  tree: LayoutNode,
  shown: Record<Pane, boolean>,
  space: Size,
  recent: readonly Pane[],
  { minimum = paneMinimum, empty = [] }: FitOptions = {},
): Fitted {
  const pruned = prune(tree, shown);
  if (pruned === null || space.width <= 0 || space.height <= 0) return { tree: pruned, folded: [] };
  const present = shownLeaves(pruned);
  const rank = (pane: Pane) => {
    const at = recent.indexOf(pane);
    return at < 0 ? recent.length + present.indexOf(pane) : at;
  };
  const idle = (pane: Pane) => empty.includes(pane) && pane !== recent[0];
  // The two panes used last (the one worked in and the one it opened, say a chat and the file it
  // previews) fold last; the Data Canvas, the workspace's own view, folds only after every other
  // pane, so that it is never squeezed below what its view needs.
  const last = (pane: Pane) => (pane === recent[0] ? 3 : pane === recent[1] ? 2 : pane === 'canvas' ? 1 : 0);
  const foldOrder = [...present].sort(
    (a, b) => last(a) - last(b) || Number(idle(b)) - Number(idle(a)) || rank(b) - rank(a),
  );
  const folded: Pane[] = foldOrder.filter(idle).slice(0, present.length - 1);
  for (;;) {
    const fitted = lineUpFolded(
      fitHeight(fitWidth(pruned, space.width, folded, minimum), space, folded, minimum),
      space.width,
      folded,
      minimum,
    );
    const open = present.length - folded.length;
    if (minimumSize(fitted, folded, minimum).height <= space.height || open <= 1) return { tree: fitted, folded };
    folded.push(foldOrder.find((pane) => !folded.includes(pane))!);
  }
}

// The lowest and highest share of a split's first child that leaves both children their minimum
// along the split's axis; where both cannot have it, the share that divides the shortfall evenly.
export function shareLimits(
  split: Split,
  length: number,
  folded: readonly Pane[],
  minimum: Minimums = paneMinimum,
): { low: number; high: number } {
  const along = (node: LayoutNode, axis: Axis) =>
    axis === 'horizontal' ? minimumSize(node, folded, minimum).width : minimumSize(node, folded, minimum).height;
  const usable = length - dividerSize;
  if (usable <= 0) return { low: 0, high: 100 };
  const low = (along(split.first, split.axis) / usable) * 100;
  const high = 100 - (along(split.second, split.axis) / usable) * 100;
  if (low <= high) return { low, high };
  const even = (low + high) / 2;
  return { low: even, high: even };
}
