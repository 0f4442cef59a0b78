// Limits of one split's share: the Agent pane keeps room for its composer, every other child 15 percent,
// and every child the pixel minimum of the panes it holds where the split is long enough for both.
import { shareLimits, type Minimums } from './pane-fit';
import type { Pane } from './panes';
import type { Axis, LayoutNode, Split } from './tree';

export const assumedLength = 1000;

export function childMinimum(child: LayoutNode, axis: Axis, containerLength: number): number {
  if (child !== 'chat') return 15;
  const pixels = axis === 'horizontal' ? 320 : 174;
  const length = containerLength > 0 ? containerLength : assumedLength;
  return Math.min(70, Math.max(15, (pixels / length) * 100));
}

export function clampShare(
  share: number,
  first: LayoutNode,
  second: LayoutNode,
  axis: Axis,
  containerLength: number,
): number {
  const low = childMinimum(first, axis, containerLength);
  const high = 100 - childMinimum(second, axis, containerLength);
  return Math.min(Math.max(share, low), Math.max(low, high));
}

// The share of `split`'s first child within both kinds of limit.
export function fittedShare(
  share: number,
  split: Split,
  containerLength: number,
  folded: readonly Pane[],
  minimum?: Minimums,
): number {
  const length = containerLength > 0 ? containerLength : assumedLength;
  const fit = shareLimits(split, length, folded, minimum);
  const low = Math.max(childMinimum(split.first, split.axis, containerLength), fit.low);
  const high = Math.min(100 - childMinimum(split.second, split.axis, containerLength), fit.high);
  return Math.min(Math.max(share, low), Math.max(low, high));
}
