// What the page knows of its pane windows (open windows, the tiled main pane, the busy flag, the panes
// shown and those whose automatic opening failed), changed only through `performPanels`, and the step
// that brings the windows in line with the panes shown.
import { panes, type Pane } from '../layout/panes';
import type { PanelWindow } from './panel-windows';

export type PanelWindowState = {
  popups: PanelWindow[];
  // The pane the main window keeps while tiled, else null.
  primary: Pane | null;
  // A single flag: a second request while one runs is ignored, not queued.
  busy: boolean;
  // The panes shown in the main window's layout.
  shown: Record<Pane, boolean>;
  // Panes whose automatic opening in tiled mode failed; not tried again until shown anew or asked.
  retrying: ReadonlySet<Pane>;
};

export type PanelWindowAction =
  | { kind: 'busy'; busy: boolean }
  | { kind: 'floated'; popup: PanelWindow }
  | { kind: 'tiled'; primary: Pane | null; popups: PanelWindow[] }
  | { kind: 'combined' }
  | { kind: 'docked'; label: string }
  // Two panes exchange their hosts (the main window's or a pane window).
  | { kind: 'swapped'; a: Pane; b: Pane }
  | { kind: 'shown'; shown: Record<Pane, boolean> }
  // Another automatic opening of a pane whose opening failed.
  | { kind: 'retry'; pane: Pane }
  // The reconciliation ran: hidden panes leave `retrying`, and a pane about to be opened joins it.
  | { kind: 'reconciled' };

export type ReconcileStep =
  { kind: 'none' } | { kind: 'combine' } | { kind: 'dock'; label: string } | { kind: 'float'; pane: Pane };

const noneShown = Object.fromEntries(panes.map((pane) => [pane, false])) as Record<Pane, boolean>;

export const noPanelWindows: PanelWindowState = {
  popups: [],
  primary: null,
  busy: false,
  shown: noneShown,
  retrying: new Set(),
};

export const isDetached = (state: PanelWindowState) => state.primary !== null || state.popups.length > 0;

const isAway = (state: PanelWindowState, pane: Pane) => state.popups.some((popup) => popup.pane === pane);

// A hidden main pane combines everything, a hidden pane's window docks, and while tiled a pane shown
// again opens in a window of its own, once.
export function reconcileStep(state: PanelWindowState): ReconcileStep {
  const { primary, shown } = state;
  if (!isDetached(state) || state.busy) return { kind: 'none' };
  if (primary !== null && !shown[primary]) return { kind: 'combine' };
  const hidden = panes.find((pane) => isAway(state, pane) && !shown[pane]);
  const label = hidden && state.popups.findLast((popup) => popup.pane === hidden)?.label;
  if (label) return { kind: 'dock', label };
  const missing =
    primary !== null
      ? panes.find((pane) => shown[pane] && pane !== primary && !isAway(state, pane) && !state.retrying.has(pane))
      : undefined;
  return missing ? { kind: 'float', pane: missing } : { kind: 'none' };
}

function without(set: ReadonlySet<Pane>, pane: Pane): ReadonlySet<Pane> {
  if (!set.has(pane)) return set;
  const next = new Set(set);
  next.delete(pane);
  return next;
}

function reconciled(state: PanelWindowState): PanelWindowState {
  const step = reconcileStep(state);
  if (step.kind !== 'none' && step.kind !== 'float') return state;
  if (step.kind === 'none' && (!isDetached(state) || state.busy)) return state;
  const retrying = new Set([...state.retrying].filter((pane) => state.shown[pane]));
  if (step.kind === 'float') retrying.add(step.pane);
  return retrying.size === state.retrying.size && [...retrying].every((pane) => state.retrying.has(pane))
    ? state
    : { ...state, retrying };
}

export function performPanels(state: PanelWindowState, action: PanelWindowAction): PanelWindowState {
  switch (action.kind) {
    case 'busy':
      return state.busy === action.busy ? state : { ...state, busy: action.busy };
    case 'floated':
      return {
        ...state,
        popups: [...state.popups, action.popup],
        retrying: without(state.retrying, action.popup.pane),
      };
    case 'tiled':
      return { ...state, primary: action.primary, popups: action.popups };
    case 'combined':
      return { ...state, popups: [], primary: null };
    case 'docked':
      return { ...state, popups: state.popups.filter((popup) => popup.label !== action.label) };
    case 'swapped': {
      const { a, b } = action;
      const popups = state.popups.map((popup) =>
        popup.pane === a ? { ...popup, pane: b } : popup.pane === b ? { ...popup, pane: a } : popup,
      );
      return { ...state, popups, primary: state.primary === a ? b : state.primary === b ? a : state.primary };
    }
    case 'shown':
      return state.shown === action.shown ? state : { ...state, shown: action.shown };
    case 'retry':
      return { ...state, retrying: without(state.retrying, action.pane) };
    case 'reconciled':
      return reconciled(state);
  }
}
