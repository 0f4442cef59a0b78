// The layout tree of resizable splits: validation, the arrangement trees, the Visualization column,
// size keys, moving and swapping panes, and the drop zone of a dragged pane.
import { panes, type Arrangement, type MainOrder, type Pane } from './panes';

export type Axis = 'horizontal' | 'vertical';
export type Split = { split: string; axis: Axis; percent: number; first: LayoutNode; second: LayoutNode };
export type LayoutNode = Pane | Split;
export type DropZone = 'above' | 'below' | 'left' | 'right' | 'swap';

const splitName = /^[A-Za-z0-9]{1,24}$/;

export function isSplit(node: LayoutNode): node is Split {
  return typeof node === 'object';
}

export function leaves(node: LayoutNode): Pane[] {
  return isSplit(node) ? [...leaves(node.first), ...leaves(node.second)] : [node];
}

function splitNames(node: LayoutNode, into: string[] = []): string[] {
  if (isSplit(node)) {
    into.push(node.split);
    splitNames(node.first, into);
    splitNames(node.second, into);
  }
  return into;
}

// Checks an unknown value as a tree holding exactly the `required` panes.
export function validTree(value: unknown, required: readonly Pane[]): value is LayoutNode {
  const seenPanes = new Set<string>();
  const seenSplits = new Set<string>();
  const walk = (node: unknown, depth: number): boolean => {
    if (depth > 16) return false;
    if (typeof node === 'string') {
      if (!required.includes(node as Pane) || seenPanes.has(node)) return false;
      seenPanes.add(node);
      return true;
    }
    if (typeof node !== 'object' || node === null || Array.isArray(node)) return false;
    const split = node as Record<string, unknown>;
    if (typeof split.split !== 'string' || !splitName.test(split.split) || seenSplits.has(split.split)) return false;
    seenSplits.add(split.split);
    if (split.axis !== 'horizontal' && split.axis !== 'vertical') return false;
    if (typeof split.percent !== 'number' || !(split.percent >= 15 && split.percent <= 85)) return false;
    return walk(split.first, depth + 1) && walk(split.second, depth + 1);
  };
  return walk(value, 0) && required.every((pane) => seenPanes.has(pane));
}

const withoutVisualization = panes.filter((pane) => pane !== 'visualization');

// A stored tree is accepted with all five panes, or with the four panes other than Visualization.
export function acceptedTree(value: unknown): LayoutNode | undefined {
  return validTree(value, panes) || validTree(value, withoutVisualization) ? (value as LayoutNode) : undefined;
}

const H = (split: string, percent: number, first: LayoutNode, second: LayoutNode): Split => ({
  split,
  axis: 'horizontal',
  percent,
  first,
  second,
});
const V = (split: string, percent: number, first: LayoutNode, second: LayoutNode): Split => ({
  split,
  axis: 'vertical',
  percent,
  first,
  second,
});

export function arrangementTree(arrangement: Arrangement, [a, b, c]: MainOrder): LayoutNode {
  switch (arrangement) {
    case 'grid':
      return H('gridWidth', 50, V('gridLeft', 50, a, 'deliverables'), V('gridRight', 50, b, c));
    case 'threeAbove':
      return V('threeHeight', 60, H('threeWidth', 43, a, H('threeRight', 50, b, 'deliverables')), c);
    case 'stack':
      return H('detailWidth', 65, a, V('detailHeight', 53, V('documents', 63, b, 'deliverables'), c));
    case 'bottom':
      return V('dockBottom', 62, H('board', 62, a, V('documents', 63, b, 'deliverables')), c);
    default:
      return H('dockSide', 68, H('board', 62, a, V('documents', 63, b, 'deliverables')), c);
  }
}

// Puts a tree without the Visualization pane beside a Visualization column.
export function withVisualization(tree: LayoutNode): LayoutNode {
  if (leaves(tree).includes('visualization')) return tree;
  const taken = new Set(splitNames(tree));
  let name = 'visualWidth';
  for (let n = 1; taken.has(name); n += 1) name = `visualWidth${n}`;
  return H(name, 63, tree, 'visualization');
}

// The tree in force: the custom tree, or else the arrangement's, with its Visualization column.
export function treeInForce(custom: LayoutNode | undefined, arrangement: Arrangement, order: MainOrder): LayoutNode {
  return withVisualization(custom ?? arrangementTree(arrangement, order));
}

// Splits made by moving a pane are keyed by their axis and leaves, so a size stays with its panes.
export function sizeKey(split: Split): string {
  return split.split.startsWith('edge') ? [split.axis, ...leaves(split)].join('-') : split.split;
}

function mapLeaves(node: LayoutNode, change: (pane: Pane) => LayoutNode): LayoutNode {
  return isSplit(node)
    ? { ...node, first: mapLeaves(node.first, change), second: mapLeaves(node.second, change) }
    : change(node);
}

export function swapLeaves(tree: LayoutNode, a: Pane, b: Pane): LayoutNode {
  return mapLeaves(tree, (pane) => (pane === a ? b : pane === b ? a : pane));
}

function removeLeaf(node: LayoutNode, pane: Pane): LayoutNode | null {
  if (!isSplit(node)) return node === pane ? null : node;
  const first = removeLeaf(node.first, pane);
  const second = removeLeaf(node.second, pane);
  if (first === null) return second;
  if (second === null) return first;
  return { ...node, first, second };
}

// Moves pane `moved` next to pane `target` (or swaps them); a pane absent from the tree changes nothing.
export function movePane(tree: LayoutNode, moved: Pane, target: Pane, zone: DropZone): LayoutNode {
  const present = leaves(tree);
  if (moved === target || !present.includes(moved) || !present.includes(target)) return tree;
  if (zone === 'swap') return swapLeaves(tree, moved, target);
  const rest = removeLeaf(tree, moved);
  if (rest === null) return tree;
  const taken = new Set(splitNames(rest));
  const name =
    ['edge1', 'edge2', 'edge3', 'edge4'].find((candidate) => !taken.has(candidate)) ?? `edge${taken.size + 1}`;
  const axis: Axis = zone === 'left' || zone === 'right' ? 'horizontal' : 'vertical';
  const movedFirst = zone === 'above' || zone === 'left';
  return mapLeaves(rest, (pane) =>
    pane === target
      ? { split: name, axis, percent: 50, first: movedFirst ? moved : target, second: movedFirst ? target : moved }
      : pane,
  );
}

// The drop zone of a point given as fractions of a pane's width and height.
export function dropZone(x: number, y: number): DropZone {
  const m = Math.min(x, y, 1 - x, 1 - y);
  if (m > 0.24) return 'swap';
  if (m === y) return 'above';
  if (m === 1 - y) return 'below';
  if (m === x) return 'left';
  return 'right';
}

// Pairs the splits of two trees of the same shape, position by position.
export function pairSplits(a: LayoutNode, b: LayoutNode, into: [Split, Split][] = []): [Split, Split][] {
  if (isSplit(a) && isSplit(b)) {
    into.push([a, b]);
    pairSplits(a.first, b.first, into);
    pairSplits(a.second, b.second, into);
  }
  return into;
}
