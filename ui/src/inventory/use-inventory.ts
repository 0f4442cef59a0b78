// The page's copy of the infrastructure inventory: the built-in editions read as soon as an
// infrastructure view is shown, or ahead of it once the workspace opened (so that opening the map only
// draws it), the open project's changes read at start and on every change event, and reviews.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { errorMessage } from '../lib/errors';
import { whenIdle, whenIdleRepeatedly } from '../lib/when-idle';
import { backEndEvents } from '../registers/window-events';
import { useDeviceSettings } from '../device-settings/device-settings';
import { useShellEvent } from '../bridge/use-shell-event';
import { sortAhead } from './asset-rows';
import { assetSummary } from './asset-summary';
import { fetchEditionAhead, loadEdition } from './editions';
import { markerLayers } from './marker-layers';
import { paintAhead } from './marker-raster';
import { buildInventory, type Editions, type InventoryData } from './inventory-state';
import { checkRevisions, type Asset, type Change } from './schema';

export type Inventory = InventoryData & {
  // True once every edition in use has been read.
  loaded: boolean;
  error: string;
  busy: boolean;
  decide: (id: string, accept: boolean) => Promise<void>;
  retry: () => void;
};

// When the editions are wanted: now (a view shows them), ahead of time once the page is idle, or not yet
// (the workspace is still opening and has the page's attention).
export type InventoryNeed = 'now' | 'when idle' | 'not yet';

const none: readonly Asset[] = [];
// Off-screen paints of the map's dots ahead of its first paint: the first makes the browser compile the
// dots' loops, the later ones run and install the compiled code.
const paintPasses = 3;

export function useInventory(need: InventoryNeed, projectId: string): Inventory {
  const sources = useDeviceSettings().settings.enabledSources;
  const switches = useMemo(
    () => ({ emodnetWind: sources.emodnetWind, repd: sources.repd }),
    [sources.emodnetWind, sources.repd],
  );
  const [editions, setEditions] = useState<Partial<Editions>>({});
  const [changes, setChanges] = useState<Change[]>([]);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const latestRevisions = useRef(0);

  const wanted = useMemo(
    () =>
      [
        'main',
        ...(switches.emodnetWind ? ['offshoreWind'] : []),
        ...(switches.repd ? ['planning'] : []),
      ] as (keyof Editions)[],
    [switches],
  );

  // Ahead of time, the files are asked for at once (the network wait costs the page nothing) and read
  // into records when the page is idle. Once read ahead, the editions stay read: later views and switched
  // sources use the same effect.
  const [readAhead, setReadAhead] = useState(false);
  useEffect(() => {
    if (need !== 'when idle' || readAhead) return;
    for (const name of wanted) fetchEditionAhead(name);
    return whenIdle(() => setReadAhead(true));
  }, [need, readAhead, wanted]);
  const reading = need === 'now' || readAhead;

  // The editions whose read failed, asked again only on Retry: a source switched on meanwhile reads
  // its own edition, not the failed one behind the error the view already shows.
  const failed = useRef({ attempt, names: new Set<keyof Editions>() });
  useEffect(() => {
    if (!reading) return;
    if (failed.current.attempt !== attempt) failed.current = { attempt, names: new Set() };
    const asked = wanted.filter((name) => !failed.current.names.has(name));
    let live = true;
    // All editions arrive in one update, so the views build the inventory once; a failed one leaves
    // the others shown.
    void Promise.allSettled(asked.map((name) => loadEdition(name))).then((results) => {
      results.forEach((result, index) => {
        if (result.status === 'rejected' && failed.current.attempt === attempt) failed.current.names.add(asked[index]);
      });
      if (!live) return;
      const read: Partial<Editions> = {};
      results.forEach((result, index) => {
        if (result.status === 'fulfilled') read[asked[index]] = result.value;
        else setError(errorMessage(result.reason));
      });
      setEditions((now) =>
        asked.every((name) => now[name] === read[name] || read[name] === undefined) ? now : { ...now, ...read },
      );
    });
    return () => {
      live = false;
    };
  }, [reading, wanted, attempt]);

  const readChanges = useCallback(async () => {
    if (!desktopMode || !projectId) {
      setChanges([]);
      return;
    }
    const ticket = ++latestRevisions.current;
    try {
      const reply = checkRevisions(await invoke('infrastructure_revisions', { project: projectId }));
      if (ticket === latestRevisions.current) setChanges(reply);
    } catch (failure) {
      if (ticket === latestRevisions.current) setError(errorMessage(failure));
    }
  }, [projectId]);

  useEffect(() => {
    void readChanges();
  }, [readChanges, switches, attempt]);

  useShellEvent(
    backEndEvents.infrastructureChanged,
    () => void readChanges(),
    (failure) => setError(errorMessage(failure)),
  );

  const retry = useCallback(() => {
    setError('');
    setAttempt((now) => now + 1);
  }, []);

  const decide = useCallback(
    async (id: string, accept: boolean) => {
      setBusy(true);
      setError('');
      try {
        await invoke('review_infrastructure_change', { project: projectId, id, accept });
      } catch (failure) {
        setError(errorMessage(failure));
      } finally {
        setBusy(false);
        setAttempt((now) => now + 1);
      }
    },
    [projectId],
  );

  const data = useMemo(
    () =>
      buildInventory(
        {
          main: editions.main ?? none,
          offshoreWind: editions.offshoreWind ?? none,
          planning: editions.planning ?? none,
        },
        switches,
        changes,
      ),
    [editions, switches, changes],
  );
  const loaded = wanted.every((name) => editions[name] !== undefined);
  // The map's dots (made, and painted off screen until the code that draws them is compiled), the table's
  // order and the toolbar's counts are made ahead with the records, each in an idle moment of its own, so
  // that opening the map only draws them.
  useEffect(() => {
    if (!loaded) return;
    const cancels = [
      whenIdleRepeatedly(() => paintAhead(markerLayers(data.assets), window.devicePixelRatio || 1), paintPasses),
      whenIdle(() => sortAhead(data.assets)),
      whenIdle(() => assetSummary(data.assets)),
    ];
    return () => cancels.forEach((cancel) => cancel());
  }, [loaded, data.assets]);
  return { ...data, loaded, error, busy, decide, retry };
}
