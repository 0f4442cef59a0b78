// The main window's pane layout: the arrangement, the expanded canvas, the one-pane mode of a narrow
// window, which panes show where (here or in windows of their own), and the moves between them.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { PaneHosts } from '../layout/pane-hosts';
import { panes, paneTitles, type Arrangement, type Pane } from '../layout/panes';
import { defaultOrder } from '../layout/preferences';
import { movePane, treeInForce, type DropZone } from '../layout/tree';
import { usePanePreferences } from '../layout/use-pane-preferences';
import { storageKeys, writeLocal } from '../registers/storage-keys';
import {
  arrangementHidden,
  isSinglePane,
  narrowQuery,
  only,
  previewArrangements,
  singlePaneShown,
  toggleDisabled,
} from './pane-modes';
import { useMediaQuery } from './use-media-query';
import { usePanelWindows } from './use-panel-windows';
import { storedArrangement, viewLabels, type CanvasView } from '../canvas/views';

// This window's pane preferences are kept under this workspace scope.
export const workspaceScope = 'Analyze & Monitor';

type SinglePane = { current: Pane; back: Pane | null; focus: Element | null };

type Options = {
  desktop: boolean;
  hosts: PaneHosts;
  setError: (text: string) => void;
  // Whether the Item Preview has something to show.
  hasPreview: boolean;
  view: CanvasView;
  snapshotsOpen: boolean;
  focusSearch: () => void;
};

export function useWorkspaceLayout({
  desktop,
  hosts,
  setError,
  hasPreview,
  view,
  snapshotsOpen,
  focusSearch,
}: Options) {
  const [arrangement, setArrangement] = useState<Arrangement>(storedArrangement);
  const [expanded, setExpanded] = useState(false);
  const [single, setSingle] = useState<SinglePane>({ current: 'canvas', back: null, focus: null });
  // The pane last shown on purpose, so that fitting the panes keeps it open.
  const [lastShown, setLastShown] = useState<{ pane: Pane; serial: number } | undefined>(undefined);

  const available = useMemo(
    () => ({
      canvas: true,
      item: hasPreview || previewArrangements.includes(arrangement),
      chat: true,
      deliverables: true,
      visualization: true,
    }),
    [hasPreview, arrangement],
  );
  const preferences = usePanePreferences(workspaceScope, available);
  const narrow = useMediaQuery(narrowQuery(desktop));
  const windows = usePanelWindows({ hosts, setError, hidePane: preferences.hide });
  // With pane windows open the main window may be narrow and still show its pane beside them.
  const singlePane = isSinglePane(narrow, windows.detached, desktop, arrangement);
  const expandedCanvas = expanded && !singlePane && view === 'grid' && !snapshotsOpen;
  const shown = singlePane
    ? only(singlePaneShown(single.current, hasPreview))
    : expandedCanvas
      ? only('canvas')
      : preferences.visible;
  const tree = treeInForce(preferences.snapshot.tree, arrangement, preferences.order);
  const shownPanes = panes.filter((pane) => shown[pane]);
  // Panes in their own windows leave the main window's layout to the others.
  const inMain = Object.fromEntries(panes.map((pane) => [pane, shown[pane] && !windows.away[pane]])) as Record<
    Pane,
    boolean
  >;

  // showPane reads the layout of the latest render, and so keeps one identity: the handlers built on
  // it (the market board's select among them) no longer redraw their views on every render.
  const latest = useRef({ singlePane, preferences, windows });
  latest.current = { singlePane, preferences, windows };
  const showPane = useCallback((pane: Pane, keepFocus = false) => {
    const { singlePane, preferences, windows } = latest.current;
    if (pane !== 'canvas') setExpanded(false);
    setLastShown((now) => ({ pane, serial: (now?.serial ?? 0) + 1 }));
    if (singlePane) {
      setSingle((now) =>
        pane === 'item' && now.current !== 'item'
          ? { current: 'item', back: now.current, focus: document.activeElement }
          : { ...now, current: pane },
      );
    } else {
      preferences.reveal(pane);
    }
    // Outside the tiled mode a pane in a window of its own gets that window's focus.
    if (!keepFocus && !windows.tiled) windows.focus(windows.away[pane] ? pane : null);
  }, []);

  // With nothing selected the one-pane mode leaves the Item Preview for the canvas.
  const leavePreview = useCallback(
    () => setSingle((now) => (now.current === 'item' ? { ...now, current: 'canvas' } : now)),
    [],
  );

  const chooseArrangement = (next: Arrangement) => {
    const current = preferences.snapshot;
    preferences.restore(workspaceScope, {
      version: 3,
      hidden: arrangementHidden(next, current.hidden),
      order: [...defaultOrder],
      sizes: current.sizes,
    });
    setArrangement(next);
    writeLocal(storageKeys.arrangement, next);
  };

  const move = (moved: Pane, target: Pane, zone: DropZone) => preferences.setTree(movePane(tree, moved, target, zone));

  // The pane that shows a dropped item takes the place of the pane it was dropped on.
  const takePlace = (target: Pane, onto: Pane) => {
    if (singlePane) {
      setSingle((now) => ({ ...now, current: target }));
      return;
    }
    setExpanded(false);
    if (onto === target) return;
    preferences.place(tree, target, onto, shown[target]);
    windows.swapPaneHosts(target, onto);
  };

  const toggle = (pane: Pane) => {
    // While tiled, a pane shown again gets another try at a window of its own.
    if (windows.tiled && !shown[pane]) windows.retryOpen(pane);
    if (singlePane || (expandedCanvas && pane !== 'canvas')) showPane(pane);
    else preferences.toggle(pane);
  };

  const close = (pane: Pane) => {
    if (singlePane) setSingle((now) => ({ ...now, current: 'canvas' }));
    else preferences.toggle(pane);
    requestAnimationFrame(() => document.getElementById(`pane-toggle-${pane}`)?.focus());
  };

  const back = () => {
    const { back: previous, focus } = single;
    setSingle({ current: previous ?? 'canvas', back: null, focus: null });
    requestAnimationFrame(() => (focus instanceof HTMLElement && focus.isConnected ? focus.focus() : focusSearch()));
  };

  const revealCanvas = () => {
    if (singlePane) setSingle((now) => ({ ...now, current: 'canvas' }));
    else preferences.reveal('canvas');
    windows.focus(null);
  };

  const disabled = Object.fromEntries(
    panes.map((pane) => [
      pane,
      windows.busy || pane === windows.primary || toggleDisabled(pane, available, shown, windows.away),
    ]),
  ) as Record<Pane, boolean>;
  const listed = Object.fromEntries(
    panes.map((pane) => [pane, available[pane] || (preferences.order as readonly Pane[]).includes(pane)]),
  ) as Record<Pane, boolean>;
  const closeDisabled = (pane: Pane) => (singlePane ? pane === 'canvas' : disabled[pane]);
  const backLabel =
    singlePane && shown.item
      ? single.back && single.back !== 'canvas' && single.back !== 'item'
        ? paneTitles[single.back]
        : snapshotsOpen
          ? 'Snapshots'
          : viewLabels[view]
      : null;

  return {
    arrangement,
    chooseArrangement,
    expandedCanvas,
    setExpanded,
    singlePane,
    currentSinglePane: single.current,
    preferences,
    windows,
    shown,
    shownPanes,
    inMain,
    tree,
    lastShown,
    showPane,
    leavePreview,
    move,
    takePlace,
    toggle,
    close,
    back,
    revealCanvas,
    disabled,
    listed,
    closeDisabled,
    backLabel,
  };
}
