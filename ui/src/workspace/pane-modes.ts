// Which panes the workspace shows: single-pane mode on narrow windows, the expanded canvas, the
// hidden panes an arrangement brings, and when a pane's toggle or close button is disabled.
import { panes, type Arrangement, type Pane } from '../layout/panes';

export const singlePaneArrangements: readonly Arrangement[] = ['stack', 'right'];
export const previewArrangements: readonly Arrangement[] = ['grid', 'threeAbove'];

export function narrowQuery(desktop: boolean): string {
  return desktop ? '(max-width: 900px)' : '(max-width: 680px)';
}

export function isSinglePane(narrow: boolean, paneWindows: boolean, desktop: boolean, arrangement: Arrangement): boolean {
  return narrow && !paneWindows && (!desktop || singlePaneArrangements.includes(arrangement));
}

// The one pane shown in single-pane mode.
export function singlePaneShown(current: Pane, hasPreview: boolean): Pane {
  return current === 'canvas' || (current === 'item' && !hasPreview) ? 'canvas' : current;
}

export function only(pane: Pane): Record<Pane, boolean> {
  return Object.fromEntries(panes.map((p) => [p, p === pane])) as Record<Pane, boolean>;
}

// The panes hidden once an arrangement is chosen.
export function arrangementHidden(arrangement: Arrangement, previous: readonly Pane[]): Pane[] {
  if (previewArrangements.includes(arrangement)) return ['visualization'];
  return [...new Set<Pane>([...previous, 'deliverables', 'visualization'])];
}

// A pane's toggle is disabled when the pane is unavailable or is the only one shown.
export function toggleDisabled(pane: Pane, available: Record<Pane, boolean>, shown: Record<Pane, boolean>): boolean {
  if (!available[pane]) return true;
  return shown[pane] && panes.filter((p) => shown[p]).length === 1;
}
