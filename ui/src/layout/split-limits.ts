// Limits of one split's share: the Agent pane keeps room for its composer, every other child 15 percent.
import type { Axis, LayoutNode } from './tree';

export const assumedLength = 1000;

export function childMinimum(child: LayoutNode, axis: Axis, containerLength: number): number {
  if (child !== 'chat') return 15;
  const pixels = axis === 'horizontal' ? 320 : 174;
  const length = containerLength > 0 ? containerLength : assumedLength;
  return Math.min(70, Math.max(15, (pixels / length) * 100));
}

export function clampShare(share: number, first: LayoutNode, second: LayoutNode, axis: Axis, containerLength: number): number {
  const low = childMinimum(first, axis, containerLength);
  const high = 100 - childMinimum(second, axis, containerLength);
  return Math.min(Math.max(share, low), Math.max(low, high));
}
