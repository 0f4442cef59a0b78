// Pane preferences in browser storage: reads migrate, writes happen only on a change and announce
// themselves, so every view and window sharing the storage follows. Refused writes live in memory.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { parseJson } from '../lib/replies';
import { readLocal, storageKeys, writeLocal } from '../registers/storage-keys';
import { fire, windowEvents } from '../registers/window-events';
import type { Pane } from './panes';
import {
  migratePreferences,
  putInPlace,
  resizeSplit,
  revealPane,
  serialisePreferences,
  setCustomTree,
  swapOrder,
  togglePane,
  hidePane,
  visibility,
  type Availability,
  type PanePreferences,
} from './preferences';
import type { LayoutNode } from './tree';

const refused = new Map<string, string>();

export function readPreferences(scope: string): PanePreferences {
  const key = storageKeys.panes(scope);
  return migratePreferences(parseJson(refused.get(key) ?? readLocal(key)));
}

export function writePreferences(scope: string, preferences: PanePreferences): void {
  const key = storageKeys.panes(scope);
  const text = serialisePreferences(migratePreferences(JSON.parse(serialisePreferences(preferences))));
  if ((refused.get(key) ?? readLocal(key)) === text) return;
  if (writeLocal(key, text)) refused.delete(key);
  else refused.set(key, text);
  fire(windowEvents.panelPreferences);
}

export function updatePreferences(scope: string, change: (preferences: PanePreferences) => PanePreferences): void {
  writePreferences(scope, change(readPreferences(scope)));
}

export function usePanePreferences(scope: string, available: Availability) {
  const [snapshot, setSnapshot] = useState(() => readPreferences(scope));

  useEffect(() => {
    const refresh = () =>
      setSnapshot((held) => {
        const next = readPreferences(scope);
        return serialisePreferences(held) === serialisePreferences(next) ? held : next;
      });
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === storageKeys.panes(scope)) refresh();
    };
    refresh();
    window.addEventListener(windowEvents.panelPreferences, refresh);
    window.addEventListener('storage', onStorage);
    return () => {
      window.removeEventListener(windowEvents.panelPreferences, refresh);
      window.removeEventListener('storage', onStorage);
    };
  }, [scope]);

  const { visible, fallback } = useMemo(() => visibility(snapshot, available), [snapshot, available]);

  const restore = useCallback(
    (target: string, preferences: PanePreferences) => writePreferences(target, preferences),
    [],
  );
  const swap = useCallback((a: Pane, b: Pane) => updatePreferences(scope, (p) => swapOrder(p, a, b)), [scope]);
  const setTree = useCallback((tree: LayoutNode) => updatePreferences(scope, (p) => setCustomTree(p, tree)), [scope]);
  const toggle = useCallback(
    (pane: Pane) => updatePreferences(scope, (p) => togglePane(p, available, pane)),
    [scope, available],
  );
  const hide = useCallback((pane: Pane) => updatePreferences(scope, (p) => hidePane(p, pane)), [scope]);
  const reveal = useCallback(
    (pane: Pane, target = scope) => updatePreferences(target, (p) => revealPane(p, pane)),
    [scope],
  );
  const resize = useCallback(
    (key: string, percent: number) => updatePreferences(scope, (p) => resizeSplit(p, key, percent)),
    [scope],
  );
  const place = useCallback(
    (inForce: LayoutNode, moved: Pane, target: Pane, movedWasVisible: boolean) =>
      updatePreferences(scope, (p) => putInPlace(p, inForce, moved, target, movedWasVisible)),
    [scope],
  );

  return {
    snapshot,
    visible,
    fallback,
    order: snapshot.order,
    sizes: snapshot.sizes,
    available,
    restore,
    swap,
    setTree,
    toggle,
    hide,
    reveal,
    resize,
    place,
  };
}

export type PanePreferencesApi = ReturnType<typeof usePanePreferences>;
