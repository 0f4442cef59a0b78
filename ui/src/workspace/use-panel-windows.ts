// The page side of the multi-window workspace: pane windows, Break and Combine, docking, the
// back end's "combine-panels" and "dock-popup" events and the zoom shortcut. Every view keeps running
// in this page; a pane window only receives the pane's host element.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke, listen, nativeWindows } from '../bridge/bridge';
import { panes, type Pane } from '../layout/panes';
import type { PaneHosts } from '../layout/pane-hosts';
import { backEndEvents } from '../registers/window-events';
import { chooseLabel, dockRequest, focusWindow, isZoomInKey, mirrorStyles, paneWindowSize, preparePanelWindow, tiledMainPane, windowMessages, windowTitle, type PanelWindow } from './panel-windows';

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
  // The panes shown in the main window's layout, given once they are known (they depend on `detached`).
  visiblePanes: { current: Record<Pane, boolean> };
  // Panes whose automatic opening in tiled mode failed; not tried again until shown anew or asked.
  retrying: { current: Set<Pane> };
  // Exchanges which window hosts which of two panes.
  swapPaneHosts: (a: Pane, b: Pane) => void;
  // Asks for another automatic opening of a pane whose opening failed.
  retryOpen: (pane: Pane) => void;
  // Changes with each retryOpen, so that the reconciliation runs again.
  retryRound: number;
};

const text = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

function slotSize(pane: Pane): { width: number; height: number } | null {
  const slot = document.querySelector(`[data-slot="${pane}"]`);
  if (!slot) return null;
  const box = slot.getBoundingClientRect();
  return { width: Math.round(box.width), height: Math.round(box.height) };
}

const noneShown = Object.fromEntries(panes.map((pane) => [pane, false])) as Record<Pane, boolean>;

// Focuses a panel window, or the main window, telling the desktop shell when there is one.
export function focusProgramWindow(target: Pick<PanelWindow, 'label' | 'view'> | null): Promise<unknown> {
  return focusWindow(target, (label) => (nativeWindows ? invoke('focus_panel', { label }) : Promise.resolve()));
}

export function usePanelWindows({ hosts, setError, hidePane }: Options): PanelWindows {
  const [popups, setPopups] = useState<PanelWindow[]>([]);
  const [primary, setPrimary] = useState<Pane | null>(null);
  const [busy, setBusy] = useState(false);
  const visiblePanes = useRef(noneShown);
  const retrying = useRef(new Set<Pane>());
  const [retryRound, setRetryRound] = useState(0);
  const latest = useRef({ popups, primary, busy, shown: noneShown });
  latest.current = { popups, primary, busy, shown: visiblePanes.current };
  const tiled = primary !== null;
  const detached = tiled || popups.length > 0;

  const labels = useMemo(() => Object.fromEntries(popups.map((popup) => [popup.pane, popup.label])) as Partial<Record<Pane, string>>, [popups]);
  const away = useMemo(() => Object.fromEntries(panes.map((pane) => [pane, popups.some((popup) => popup.pane === pane)])) as Record<Pane, boolean>, [popups]);

  // A single busy flag: a second request while one runs is ignored, not queued.
  const exclusive = useCallback(async (work: () => Promise<void>) => {
    if (!nativeWindows || latest.current.busy) return;
    latest.current.busy = true;
    setBusy(true);
    try {
      await work();
    } finally {
      latest.current.busy = false;
      setBusy(false);
    }
  }, []);

  // A pane host leaving its window comes back into this document at once; its slot shows it again
  // when the pane is visible.
  const bringBack = useCallback(
    (leaving: PanelWindow[]) => {
      for (const popup of leaving) if (hosts[popup.pane].ownerDocument !== document) document.adoptNode(hosts[popup.pane]);
    },
    [hosts],
  );

  const combineNow = useCallback(async () => {
    // Every pane host returns to the main window before the back end closes the windows.
    bringBack(latest.current.popups);
    setPopups([]);
    setPrimary(null);
    try {
      await invoke('combine_panels', {});
      setError('');
    } catch (failure) {
      setError(text(failure));
    }
  }, [bringBack, setError]);

  const dockNow = useCallback(
    async (label: string, force = false) => {
      // Closing a pane window while tiled combines them all; a label the page holds no window for (one
      // still opening, or a close request repeated) is only dismissed.
      const leaving = latest.current.popups.filter((popup) => popup.label === label);
      if (latest.current.primary !== null && leaving.length > 0 && !force) return combineNow();
      bringBack(leaving);
      setPopups((now) => now.filter((popup) => popup.label !== label));
      try {
        await invoke('dismiss_floating', { label });
      } catch (failure) {
        setError(text(failure));
      }
    },
    [bringBack, combineNow, setError],
  );

  const float = useCallback(
    (pane: Pane, point?: [number, number]) =>
      exclusive(async () => {
        const { popups: open, primary: main } = latest.current;
        const visible = visiblePanes.current;
        if (pane === main || open.some((popup) => popup.pane === pane)) return;
        const inMain = panes.filter((candidate) => visible[candidate] && !open.some((popup) => popup.pane === candidate));
        if (main === null && inMain.length < 2) return;
        const label = chooseLabel(pane, new Set(open.map((popup) => popup.label)));
        if (!label) return;
        try {
          const size = paneWindowSize(slotSize(pane));
          const view = window.open(`/panel.html?${pane}`, `quillon-${pane}`);
          if (!view) throw new Error(windowMessages.refusedWindow);
          const popup = await preparePanelWindow(view, label, pane, windowTitle(pane));
          await invoke('show_floating', { label, title: windowTitle(pane), size, point: point ?? null });
          retrying.current.delete(pane);
          setPopups((now) => [...now, popup]);
        } catch (failure) {
          await invoke('dismiss_floating', { label }).catch(() => {});
          setError(text(failure));
        }
      }),
    [exclusive, setError],
  );

  const swapPaneHosts = useCallback(
    (a: Pane, b: Pane) => {
      const swapped = latest.current.popups.map((popup) => (popup.pane === a ? { ...popup, pane: b } : popup.pane === b ? { ...popup, pane: a } : popup));
      // A pane that leaves a window for the main window comes back into this document first.
      bringBack(latest.current.popups.filter((popup) => !swapped.some((next) => next.pane === popup.pane)));
      latest.current.popups = swapped;
      setPopups(swapped);
      setPrimary((main) => (main === a ? b : main === b ? a : main));
    },
    [bringBack],
  );

  const retryOpen = useCallback(
    (pane: Pane) => {
      if (!retrying.current.delete(pane)) return;
      setError('');
      setRetryRound((round) => round + 1);
    },
    [setError],
  );

  const dock = useCallback((label: string, force = false) => exclusive(() => dockNow(label, force)), [exclusive, dockNow]);
  const combine = useCallback(() => exclusive(combineNow), [exclusive, combineNow]);

  const split = useCallback(
    () =>
      exclusive(async () => {
        const visible = panes.filter((pane) => visiblePanes.current[pane]);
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
          const now = panes.filter((pane) => visiblePanes.current[pane]);
          if (now.join() !== visible.join()) throw new Error(windowMessages.panesChanged);
          await invoke('arrange_panels', { tiles, viewport: [window.innerWidth, window.innerHeight] });
          setPrimary(main);
          setPopups(opened);
        } catch (failure) {
          await invoke('combine_panels', {}).catch(() => {});
          setError(text(failure));
        }
      }),
    [exclusive, setError],
  );

  // Pane hosts follow their windows; the split view takes them back once they are no longer away.
  useEffect(() => {
    for (const popup of popups) if (hosts[popup.pane].parentNode !== popup.mount) popup.mount.appendChild(hosts[popup.pane]);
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
    listen(backEndEvents.combinePanels, () => void handlers.current.combine()).then(keep, (failure) => handlers.current.setError(text(failure)));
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

  return { available: nativeWindows, busy, detached, tiled, primary, popups, away, labels, float, dock, split, combine, focus, visiblePanes, retrying, swapPaneHosts, retryOpen, retryRound };
}

// Keeps the windows in step with the panes shown in the main window's layout: a hidden main pane
// combines everything, a hidden pane's window docks, and while tiled a newly shown pane gets a window.
export function usePanelReconcile(windows: PanelWindows, shown: Record<Pane, boolean>): void {
  windows.visiblePanes.current = shown;
  const { detached, busy, tiled, primary, away, labels, combine, dock, float, retryRound } = windows;
  useEffect(() => {
    if (!detached || busy) return;
    if (tiled && primary && !shown[primary]) {
      void combine();
      return;
    }
    const hidden = panes.find((pane) => away[pane] && !shown[pane]);
    const label = hidden && labels[hidden];
    if (label) {
      void dock(label, true);
      return;
    }
    // While tiled, a pane shown again opens in a window of its own, once.
    const retrying = windows.retrying.current;
    for (const pane of panes) if (!shown[pane]) retrying.delete(pane);
    const missing = tiled ? panes.find((pane) => shown[pane] && pane !== primary && !away[pane] && !retrying.has(pane)) : undefined;
    if (missing) {
      retrying.add(missing);
      void float(missing);
    }
  }, [detached, busy, tiled, primary, shown, away, labels, combine, dock, float, windows.retrying, retryRound]);
}
