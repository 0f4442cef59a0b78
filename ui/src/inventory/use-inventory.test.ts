// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flush, mount } from '../test-support/dom';
import { changeOf, record } from './test-records';
import type { Inventory, InventoryNeed } from './use-inventory';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({ invoke, desktopMode: true, listen: vi.fn(async () => () => undefined) }));
const sources = vi.hoisted(() => ({ emodnetWind: false, repd: false }));
vi.mock('../device-settings/device-settings', () => ({
  useDeviceSettings: () => ({ settings: { enabledSources: { ...sources } }, loadError: '' }),
}));
const loadEdition = vi.hoisted(() => vi.fn());
const fetchEditionAhead = vi.hoisted(() => vi.fn());
vi.mock('./editions', () => ({ loadEdition, fetchEditionAhead }));

const { useInventory } = await import('./use-inventory');

function probe(seen: { current: Inventory | null }) {
  return function Probe() {
    seen.current = useInventory('now', 'project-1');
    return null;
  };
}

describe('useInventory', () => {
  it('keeps a proposal pending and shows the error when its review fails, then reloads', async () => {
    const pending = changeOf('c1', record('jrc-hydro:H1', { name: 'Renamed' }), { state: 'pending' });
    loadEdition.mockResolvedValue([record('jrc-hydro:H1')]);
    invoke.mockImplementation(async (command: string) => {
      if (command === 'infrastructure_revisions') return { changes: [pending] };
      throw 'This proposal has already been reviewed.';
    });
    const seen: { current: Inventory | null } = { current: null };
    mount(createElement(probe(seen)));
    await flush();
    await flush();
    expect(seen.current!.loaded).toBe(true);
    expect(seen.current!.pendingCount).toBe(1);
    await act(async () => seen.current!.decide('c1', true));
    await flush();
    expect(invoke).toHaveBeenCalledWith('review_infrastructure_change', {
      project: 'project-1',
      id: 'c1',
      accept: true,
    });
    expect(seen.current!.error).toBe('This proposal has already been reviewed.');
    expect(seen.current!.pendingCount).toBe(1);
    expect(seen.current!.busy).toBe(false);
    expect(seen.current!.byId.get('jrc-hydro:H1')?.name).toBe('jrc-hydro:H1');
  });

  it('refuses a revisions reply that does not match its schema', async () => {
    loadEdition.mockResolvedValue([]);
    invoke.mockResolvedValue({ changes: [{ id: 'c1' }] });
    const seen: { current: Inventory | null } = { current: null };
    mount(createElement(probe(seen)));
    await flush();
    await flush();
    expect(seen.current!.error).toMatch(/^The reply of infrastructure_revisions is not valid/);
  });
});

describe('useInventory reading ahead', () => {
  // The page's idle callbacks, run when a test says the page is idle.
  let idle: (() => void)[] = [];
  vi.stubGlobal('requestIdleCallback', (run: () => void) => idle.push(run));
  vi.stubGlobal('cancelIdleCallback', (id: number) => (idle[id - 1] = () => undefined));
  const becomeIdle = () =>
    act(async () => {
      const due = idle;
      idle = [];
      for (const run of due) run();
      await Promise.resolve();
    });

  beforeEach(() => {
    idle = [];
    sources.repd = false;
    loadEdition.mockReset();
    fetchEditionAhead.mockReset();
  });

  function start(need: InventoryNeed) {
    const seen: { current: Inventory | null } = { current: null };
    const root = createRoot(document.createElement('div'));
    function Probe({ need: now }: { need: InventoryNeed }) {
      seen.current = useInventory(now, 'project-1');
      return null;
    }
    const show = (now: InventoryNeed) => act(() => root.render(createElement(Probe, { need: now })));
    show(need);
    return { seen, show };
  }

  it('asks for the editions once the workspace opened, reads them when the page is idle, and the shown view reads nothing more', async () => {
    invoke.mockResolvedValue({ changes: [] });
    loadEdition.mockResolvedValue([record('jrc-hydro:H1')]);
    const { seen, show } = start('not yet');
    await becomeIdle();
    expect(loadEdition).not.toHaveBeenCalled();

    expect(fetchEditionAhead).not.toHaveBeenCalled();

    // The file is asked for at once; reading it waits for the idle page.
    show('when idle');
    await flush();
    expect(fetchEditionAhead.mock.calls).toEqual([['main']]);
    expect(loadEdition).not.toHaveBeenCalled();
    await becomeIdle();
    await flush();
    expect(loadEdition.mock.calls).toEqual([['main']]);
    expect(seen.current!.loaded).toBe(true);

    show('now');
    await flush();
    expect(loadEdition).toHaveBeenCalledTimes(1);
    expect(seen.current!.assets.map((asset) => asset.id)).toEqual(['jrc-hydro:H1']);
  });

  it('keeps a failed read ahead as the error the view shows, and reads again on Retry', async () => {
    invoke.mockResolvedValue({ changes: [] });
    loadEdition.mockRejectedValue(new Error('Cannot read the bundled infrastructure database.'));
    const { seen, show } = start('when idle');
    await becomeIdle();
    await flush();
    show('now');
    await flush();
    expect(seen.current!.error).toBe('Cannot read the bundled infrastructure database.');
    expect(seen.current!.loaded).toBe(false);

    loadEdition.mockResolvedValue([record('jrc-hydro:H1')]);
    act(() => seen.current!.retry());
    await flush();
    await flush();
    expect(loadEdition).toHaveBeenCalledTimes(2);
    expect(seen.current!.error).toBe('');
    expect(seen.current!.assets.map((asset) => asset.id)).toEqual(['jrc-hydro:H1']);
  });

  it('asks a failed edition again only on Retry, while an edition switched on after it is read', async () => {
    invoke.mockResolvedValue({ changes: [] });
    loadEdition.mockImplementation(async (name: string) => {
      if (name === 'main') throw new Error('Cannot read the bundled infrastructure database.');
      return [record('repd:R1')];
    });
    const { seen, show } = start('when idle');
    await becomeIdle();
    await flush();
    expect(seen.current!.error).toBe('Cannot read the bundled infrastructure database.');

    sources.repd = true;
    show('now');
    await flush();
    await flush();
    expect(loadEdition.mock.calls.map(([name]) => name)).toEqual(['main', 'planning']);
    expect(seen.current!.error).toBe('Cannot read the bundled infrastructure database.');
    expect(seen.current!.assets.map((asset) => asset.id)).toEqual(['repd:R1']);

    act(() => seen.current!.retry());
    await flush();
    await flush();
    expect(loadEdition.mock.calls.map(([name]) => name)).toEqual(['main', 'planning', 'main', 'planning']);
  });

  it('reads an edition switched on after the read ahead, and shows its records beside the others', async () => {
    invoke.mockResolvedValue({ changes: [] });
    loadEdition.mockImplementation(async (name: string) =>
      name === 'main' ? [record('jrc-hydro:H1')] : [record('repd:R1')],
    );
    const { seen, show } = start('when idle');
    await becomeIdle();
    await flush();
    expect(seen.current!.assets.map((asset) => asset.id)).toEqual(['jrc-hydro:H1']);

    sources.repd = true;
    show('when idle');
    await flush();
    await flush();
    expect(loadEdition.mock.calls.map(([name]) => name)).toEqual(['main', 'main', 'planning']);
    expect(seen.current!.loaded).toBe(true);
    expect(seen.current!.assets.map((asset) => asset.id)).toEqual(['jrc-hydro:H1', 'repd:R1']);
  });
});
