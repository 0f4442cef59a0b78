// @vitest-environment jsdom
import { act, createElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { flush, mount } from '../snapshots/test-dom';
import { changeOf, record } from './test-records';
import type { Inventory } from './use-inventory';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({ invoke, desktopMode: true, listen: vi.fn(async () => () => undefined) }));
vi.mock('../settings/device-settings', () => ({
  useDeviceSettings: () => ({ settings: { enabledSources: { emodnetWind: false, repd: false } }, loadError: '' }),
}));
const loadEdition = vi.hoisted(() => vi.fn());
vi.mock('./editions', () => ({ loadEdition }));

const { useInventory } = await import('./use-inventory');

function probe(seen: { current: Inventory | null }) {
  return function Probe() {
    seen.current = useInventory(true, 'project-1');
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
    expect(invoke).toHaveBeenCalledWith('review_infrastructure_change', { project: 'project-1', id: 'c1', accept: true });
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
