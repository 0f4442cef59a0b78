// The page side of the multi-window workspace: pane windows, Break and Combine, docking, the
// back end's "combine-panels" and "dock-popup" events and the zoom shortcut. Every view keeps running
// in this page; a pane window only receives the pane's host element.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke, listen, nativeWindows } from '../bridge/bridge';
import { panes, type Pane } from '../layout/panes';
import type { PaneHosts } from '../layout/pane-hosts';
import { backEndEvents } from '../registers/window-events';
import {
  chooseLabel,
  dockRequest,
  focusWindow,
  isZoomInKey,
  mirrorStyles,
  paneWindowSize,
  preparePanelWindow,
  tiledMainPane,
  windowMessages,
  windowTitle,
  type PanelWindow,
} from './panel-windows';
import {
  isDetached,
  noPanelWindows,
  performPanels,
  reconcileStep,
  type PanelWindowAction,
  type PanelWindowState,
  type ReconcileStep,
} from './panel-window-state';

type Options = {
  hosts: PaneHosts;
  setError: (text: string) => void;
  // Hides a pane in the pane preferences (a pane window closed while tiled).
  hidePane: (pane: Pane) => void;
};

export type PanelWindows = {
  available: boolean;
  busy: boolean;
  detached: boolean;
  tiled: boolean;
  primary: Pane | null;
  // The open pane windows.
  popups: PanelWindow[];
  // Panes whose host lives in a pane window.
  away: Record<Pane, boolean>;
  // The label of each pane's window.
  labels: Partial<Record<Pane, string>>;
  float: (pane: Pane, point?: [number, number]) => Promise<void>;
  dock: (label: string, force?: boolean) => Promise<void>;
  split: () => Promise<void>;
  combine: () => Promise<void>;
  // Focuses the window of a pane that has one of its own, or the main window (null).
  focus: (pane: Pane | null) => void;
  // Panes whose automatic opening in tiled mode failed.
  retrying: ReadonlySet<Pane>;
  // Takes the panes shown in the main window's layout, once they are known (they depend on `detached`).
  noteShown: (shown: Record<Pane, boolean>) => void;
  // Records that the reconciliation ran and says what it must do.
  settle: () => ReconcileStep;
  // Exchanges which window hosts which of two panes.
  swapPaneHosts: (a: Pane, b: Pane) => void;
  // Asks for another automatic opening of a pane whose opening failed.
  retryOpen: (pane: Pane) => void;
};

const text = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

function slotSize(pane: Pane): { width: number; height: number } | null {
  const slot = document.querySelector(`[data-slot="${pane}"]`);
  if (!slot) return null;
  const box = slot.getBoundingClientRect();
  return { width: Math.round(box.width), height: Math.round(box.height) };
}

// Focuses a panel window, or the main window, telling the desktop shell when there is one.
export function focusProgramWindow(target: Pick<PanelWindow, 'label' | 'view'> | null): Promise<unknown> {
  return focusWindow(target, (label) => (nativeWindows ? invoke('focus_panel', { label }) : Promise.resolve()));
}

export function usePanelWindows({ hosts, setError, hidePane }: Options): PanelWindows {
  // The requests run across awaits, so they read and change the state at once; each change renders.
  const latest = useRef<PanelWindowState>(noPanelWindows);
  const [state, setState] = useState(noPanelWindows);
  const apply = useCallback((action: PanelWindowAction) => {
    const next = performPanels(latest.current, action);
    if (next === latest.current) return;
    latest.current = next;
    setState(next);
  }, []);
  const { popups, primary, busy, retrying } = state;
  const tiled = primary !== null;
  const detached = isDetached(state);

  const labels = useMemo(
    () => Object.fromEntries(popups.map((popup) => [popup.pane, popup.label])) as Partial<Record<Pane, string>>,
    [popups],
  );
  const away = useMemo(
    () =>
      Object.fromEntries(panes.map((pane) => [pane, popups.some((popup) => popup.pane === pane)])) as Record<
        Pane,
        boolean
      >,
    [popups],
  );

  // A single busy flag: a second request while one runs is ignored, not queued.
  const exclusive = useCallback(
    async (work: () => Promise<void>) => {
      if (!nativeWindows || latest.current.busy) return;
      apply({ kind: 'busy', busy: true });
      try {
        await work();
      } finally {
        apply({ kind: 'busy', busy: false });
      }
    },
    [apply],
  );

  // A pane host leaving its window comes back into this document at once; its slot shows it again
  // when the pane is visible.
  const bringBack = useCallback(
    (leaving: PanelWindow[]) => {
      for (const popup of leaving)
        if (hosts[popup.pane].ownerDocument !== document) document.adoptNode(hosts[popup.pane]);
    },
    [hosts],
  );

  const combineNow = useCallback(async () => {
    // Every pane host returns to the main window before the back end closes the windows.
    bringBack(latest.current.popups);
    apply({ kind: 'combined' });
    try {
      await invoke('combine_panels', {});
      setError('');
    } catch (failure) {
      setError(text(failure));
    }
  }, [apply, bringBack, setError]);

  const dockNow = useCallback(
    async (label: string, force = false) => {
      // Closing a pane window while tiled combines them all; a label the page holds no window for (one
      // still opening, or a close request repeated) is only dismissed.
      const leaving = latest.current.popups.filter((popup) => popup.label === label);
      if (latest.current.primary !== null && leaving.length > 0 && !force) return combineNow();
      bringBack(leaving);
      apply({ kind: 'docked', label });
      try {
        await invoke('dismiss_floating', { label });
      } catch (failure) {
        setError(text(failure));
      }
    },
    [apply, bringBack, combineNow, setError],
  );

  const float = useCallback(
    (pane: Pane, point?: [number, number]) =>
      exclusive(async () => {
        const { popups: open, primary: main, shown: visible } = latest.current;
        if (pane === main || open.some((popup) => popup.pane === pane)) return;
        const inMain = panes.filter(
          (candidate) => visible[candidate] && !open.some((popup) => popup.pane === candidate),
        );
        if (main === null && inMain.length < 2) return;
        const label = chooseLabel(pane, new Set(open.map((popup) => popup.label)));
        if (!label) return;
        try {
          const size = paneWindowSize(slotSize(pane));
          const view = window.open(`/panel.html?${pane}`, `quillon-${pane}`);
          if (!view) throw new Error(windowMessages.refusedWindow);
          const popup = await preparePanelWindow(view, label, pane, windowTitle(pane));
          await invoke('show_floating', { label, title: windowTitle(pane), size, point: point ?? null });
          apply({ kind: 'floated', popup });
        } catch (failure) {
          await invoke('dismiss_floating', { label }).catch(() => {});
          setError(text(failure));
        }
      }),
    [apply, exclusive, setError],
  );

  const swapPaneHosts = useCallback(
    (a: Pane, b: Pane) => {
      const before = latest.current.popups;
      apply({ kind: 'swapped', a, b });
      // A pane that leaves a window for the main window comes back into this document.
      bringBack(before.filter((popup) => !latest.current.popups.some((next) => next.pane === popup.pane)));
    },
    [apply, bringBack],
  );

  const retryOpen = useCallback(
    (pane: Pane) => {
      if (!latest.current.retrying.has(pane)) return;
      apply({ kind: 'retry', pane });
      setError('');
    },
    [apply, setError],
  );

  const dock = useCallback(
    (label: string, force = false) => exclusive(() => dockNow(label, force)),
    [exclusive, dockNow],
  );
  const combine = useCallback(() => exclusive(combineNow), [exclusive, combineNow]);

  const split = useCallback(
    () =>
      exclusive(async () => {
        const visible = panes.filter((pane) => latest.current.shown[pane]);
        if (visible.length < 2) return;
        const opened: PanelWindow[] = [];
        try {
          const tiles = visible.map((pane) => {
            const slot = document.querySelector(`[data-slot="${pane}"]`)?.getBoundingClientRect();
            if (!slot || slot.width <= 0 || slot.height <= 0) throw new Error(windowMessages.layoutChanging);
            return { pane, x: slot.left, y: slot.top, width: slot.width, height: slot.height };
          });
          const main = tiledMainPane(visible);
          for (const pane of visible.filter((candidate) => candidate !== main)) {
            const view = window.open(`/panel.html?${pane}`, `quillon-${pane}`);
            if (!view) throw new Error(windowMessages.refusedPanel);
            opened.push({ label: `pane-${pane}`, pane, view } as PanelWindow);
          }
          for (let index = 0; index < opened.length; index += 1) {
            const { view, label, pane } = opened[index];
            opened[index] = await preparePanelWindow(view, label, pane, windowTitle(pane));
          }
          const now = panes.filter((pane) => latest.current.shown[pane]);
          if (now.join() !== visible.join()) throw new Error(windowMessages.panesChanged);
          await invoke('arrange_panels', { tiles, viewport: [window.innerWidth, window.innerHeight] });
          apply({ kind: 'tiled', primary: main, popups: opened });
        } catch (failure) {
          await invoke('combine_panels', {}).catch(() => {});
          setError(text(failure));
        }
      }),
    [apply, exclusive, setError],
  );

  // Pane hosts follow their windows; the split view takes them back once they are no longer away.
  useEffect(() => {
    for (const popup of popups)
      if (hosts[popup.pane].parentNode !== popup.mount) popup.mount.appendChild(hosts[popup.pane]);
  }, [popups, hosts]);

  // Each pane window's footer: Combine while tiled, else Dock.
  useEffect(() => {
    for (const popup of popups) {
      const button = popup.doc.createElement('button');
      button.type = 'button';
      button.className = 'bar-button';
      if (tiled) {
        button.textContent = 'Combine';
        button.setAttribute('aria-label', 'Combine panels in one window');
        button.onclick = () => void combine();
      } else {
        button.textContent = 'Dock';
        button.title = `Dock ${windowTitle(popup.pane)}`;
        button.onclick = () => void dock(popup.label);
      }
      popup.footer.replaceChildren(button);
      popup.doc.title = windowTitle(popup.pane);
    }
  }, [popups, tiled, combine, dock]);

  // While windows are open, the main page's style changes reach them too.
  useEffect(() => {
    if (popups.length === 0) return;
    const observer = new MutationObserver(() => popups.forEach((popup) => mirrorStyles(popup.doc)));
    observer.observe(document.head, { childList: true, subtree: true, characterData: true });
    observer.observe(document.documentElement, { attributes: true });
    return () => observer.disconnect();
  }, [popups]);

  // The zoom shortcut in the main window and every pane window, caught before the views see it.
  useEffect(() => {
    if (!nativeWindows) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isZoomInKey(event)) return;
      event.preventDefault();
      event.stopPropagation();
      invoke('zoom_in').catch((failure) => setError(text(failure)));
    };
    const targets: Window[] = [window, ...popups.map((popup) => popup.view)];
    for (const target of targets) target.addEventListener('keydown', onKey, true);
    return () => {
      for (const target of targets) target.removeEventListener('keydown', onKey, true);
    };
  }, [popups, setError]);

  // Start, once per page: windows left by an earlier page close; then the back end's two events.
  const handlers = useRef({ combine, dock, hidePane, setError });
  handlers.current = { combine, dock, hidePane, setError };
  useEffect(() => {
    if (!nativeWindows) return;
    let live = true;
    const stops: (() => void)[] = [];
    const keep = (stop: () => void) => (live ? stops.push(stop) : stop());
    invoke('combine_panels', { resetReaders: true }).catch((failure) => handlers.current.setError(text(failure)));
    listen(backEndEvents.combinePanels, () => void handlers.current.combine()).then(keep, (failure) =>
      handlers.current.setError(text(failure)),
    );
    listen<string>(backEndEvents.dockPopup, ({ payload }) => {
      const request = dockRequest(payload, latest.current.popups, latest.current.primary !== null);
      if (request.kind === 'hideAndDock') handlers.current.hidePane(request.pane);
      if (request.kind !== 'ignore') void handlers.current.dock(payload, request.kind === 'hideAndDock');
    }).then(keep, (failure) => handlers.current.setError(text(failure)));
    return () => {
      live = false;
      stops.forEach((stop) => stop());
    };
  }, []);

  // The window of `pane` when it has one of its own, else the main window.
  const focus = useCallback(
    (pane: Pane | null) => {
      const popup = latest.current.popups.find((candidate) => candidate.pane === pane) ?? null;
      focusProgramWindow(popup).catch((failure) => setError(text(failure)));
    },
    [setError],
  );

  // Shown panes arrive during render: kept for the requests without rendering again.
  const noteShown = useCallback((shown: Record<Pane, boolean>) => {
    latest.current = performPanels(latest.current, { kind: 'shown', shown });
  }, []);
  const settle = useCallback(() => {
    const step = reconcileStep(latest.current);
    apply({ kind: 'reconciled' });
    return step;
  }, [apply]);

  return {
    available: nativeWindows,
    busy,
    detached,
    tiled,
    primary,
    popups,
    away,
    labels,
    float,
    dock,
    split,
    combine,
    focus,
    retrying,
    noteShown,
    settle,
    swapPaneHosts,
    retryOpen,
  };
}

// Keeps the windows in step with the panes shown in the main window's layout: a hidden main pane
// combines everything, a hidden pane's window docks, and while tiled a newly shown pane gets a window.
export function usePanelReconcile(windows: PanelWindows, shown: Record<Pane, boolean>): void {
  windows.noteShown(shown);
  const { busy, primary, popups, retrying, settle, combine, dock, float } = windows;
  useEffect(() => {
    const step = settle();
    if (step.kind === 'combine') void combine();
    else if (step.kind === 'dock') void dock(step.label, true);
    else if (step.kind === 'float') void float(step.pane);
  }, [busy, primary, popups, retrying, shown, settle, combine, dock, float]);
}
