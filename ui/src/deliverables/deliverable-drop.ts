// The decisions behind dropping a deliverable, dragged from the Deliverables list, on a pane: which
// drags count, which panes take them, and which pane then shows the deliverable.
import type { Pane } from '../layout/panes';

export const deliverableType = 'application/x-ampora-deliverable';

export function carriesDeliverable(types: readonly string[]): boolean {
  return types.includes(deliverableType);
}

// Every pane other than the Deliverables list takes a dragged deliverable, as a copy.
export function takesDeliverable(pane: Pane | null, types: readonly string[]): boolean {
  return pane !== null && pane !== 'deliverables' && carriesDeliverable(types);
}

// The pane that shows a dropped deliverable, or null when the drop is ignored: the item is no
// deliverable, it landed on the Deliverables list, or a window operation runs.
export function deliverableTarget(
  item: { kind: string; format?: string } | undefined,
  onto: Pane,
  busy: boolean,
): Pane | null {
  if (!item || item.kind !== 'deliverable' || onto === 'deliverables' || busy) return null;
  return item.format === 'Visualization' ? 'visualization' : 'item';
}
