// Which panes the workspace shows: single-pane mode on narrow windows, the expanded canvas, the
// hidden panes an arrangement brings, and when a pane's toggle or close button is disabled.
import { panes, type Arrangement, type Pane } from '../layout/panes';

export const singlePaneArrangements: readonly Arrangement[] = ['stack', 'right'];
export const previewArrangements: readonly Arrangement[] = ['grid', 'threeAbove'];

export function narrowQuery(desktop: boolean): string {
  return desktop ? '(max-width: 900px)' : '(max-width: 680px)';
}

export function isSinglePane(
  narrow: boolean,
  paneWindows: boolean,
  desktop: boolean,
  arrangement: Arrangement,
): boolean {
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

// A pane's toggle is disabled when the pane is unavailable, is the only one shown, or is the only one
// shown that is still in the main window (`away` panes live in windows of their own).
export function toggleDisabled(
  pane: Pane,
  available: Record<Pane, boolean>,
  shown: Record<Pane, boolean>,
  away?: Record<Pane, boolean>,
): boolean {
  if (!available[pane]) return true;
  if (!shown[pane]) return false;
  const inMain = panes.filter((p) => shown[p] && !away?.[p]);
  return panes.filter((p) => shown[p]).length === 1 || (!away?.[pane] && inMain.length === 1);
}
