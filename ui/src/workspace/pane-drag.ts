// The decisions behind dragging a pane between positions and windows: when a press becomes a drag,
// what the back end's drop point means, and whether the dragged pane docks before it moves.
import type { DropZone } from '../layout/tree';
import type { Pane } from '../layout/panes';

// A pane header press on one of these stays a click (or a text selection), never a drag.
export const noDragTargets =
  'button, input, select, textarea, a, [role="tab"], [role="button"], [contenteditable]:not([contenteditable="false"])';

// The pointer must travel this far (CSS pixels) before a press becomes a drag.
export const dragThreshold = 6;

export type DropPoint = {
  x: number | null;
  y: number | null;
  window: string | null;
  main_fraction: [number | null, number | null];
};

export type DropOutcome =
  // Released outside every window of the program: the pane opens in a window there.
  | { kind: 'float'; point: [number, number] }
  // Released over the main window after a drag that started in a pane window.
  | { kind: 'main'; fraction: [number, number] }
  // Released over the window the drag started in.
  | { kind: 'here' }
  | { kind: 'none' };

type Press = { button: number; busy: boolean; tiled: boolean; onHandle: boolean; onControl: boolean };

// A primary-button press on a pane header or drag region, outside tiled mode and while no window
// operation runs, starts a candidate.
export function startsPaneDrag(press: Press): boolean {
  return press.button === 0 && !press.busy && !press.tiled && press.onHandle && !press.onControl;
}

export function pastThreshold(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= dragThreshold;
}

// The release point as fractions of the window's inner size.
export function releaseFraction(x: number, y: number, width: number, height: number): [number, number] {
  return [width > 0 ? x / width : 0, height > 0 ? y / height : 0];
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

// What the back end's answer to `panel_drop_point` asks the page to do, for a drag begun in `origin`.
export function dropOutcome(reply: DropPoint, origin: string): DropOutcome {
  if (reply.window === null) {
    return finite(reply.x) && finite(reply.y) ? { kind: 'float', point: [reply.x, reply.y] } : { kind: 'none' };
  }
  if (reply.window === origin) return { kind: 'here' };
  if (reply.window === 'main') {
    const [fx, fy] = reply.main_fraction ?? [null, null];
    return finite(fx) && finite(fy) ? { kind: 'main', fraction: [fx, fy] } : { kind: 'none' };
  }
  return { kind: 'none' };
}

// A point given as fractions of the main window, in its own coordinates.
export function mainPoint(fraction: [number, number], width: number, height: number): [number, number] {
  return [fraction[0] * width, fraction[1] * height];
}

export type PaneMove = { dock: boolean; move: boolean };

// A pane dropped on another pane with a zone: a pane window docks first (outside tiled mode), then
// the pane moves next to its target; tiled mode moves nothing.
export function paneMove(
  dragged: Pane,
  target: Pane | null,
  zone: DropZone | null,
  inWindow: boolean,
  tiled: boolean,
): PaneMove {
  if (target === null || zone === null || target === dragged) return { dock: false, move: false };
  return { dock: inWindow && !tiled, move: !tiled };
}
