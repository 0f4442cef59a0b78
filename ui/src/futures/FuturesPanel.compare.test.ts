// @vitest-environment jsdom
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EnergySnapshot } from '../energy/schema';
import { trade } from './fixtures';
import { flush, mount } from '../test-support/dom';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({ desktopMode: true, invoke }));

const { FuturesPanel } = await import('./FuturesPanel');

const open: EnergySnapshot = {
  capturedAt: '2026-10-30T17:00:00Z',
  countries: [{ code: 'NL', name: 'Netherlands', region: 'Central-West', metrics: [], notes: [] }],
  sources: [],
  eexTrades: [trade('Month', '2026-11-01', 50, 'DE000A000001'), trade('Month', '2026-12-01', 52, 'DE000A000002')],
  feedResults: [{ key: 'eex', status: 'available', detail: '', outcome: 'reported', reportedDate: '2026-10-30' }],
};

function row(id: string, day: string) {
  return {
    id,
    capturedAt: `${day}T17:00:00Z`,
    requestedDate: null,
    archived: false,
    bundled: false,
    coverage: 'full',
    extra: 'kept',
    feeds: [{ key: 'eex', status: 'full', outcome: 'reported', reportedDate: day, detail: '', attempted: true }],
  };
}

async function showPanel() {
  const host = mount(createElement(FuturesPanel, { snapshot: open }));
  await flush();
  await flush();
  return host;
}

afterEach(() => {
  document.body.innerHTML = '';
  invoke.mockReset();
});

describe('comparing with an earlier trading day', () => {
  it('compares with the newest earlier day by default', async () => {
    invoke.mockImplementation(async (command: string, args?: { id: string }) => {
      if (command === 'list_energy_snapshots')
        return [row('disk-item-energy-capture-a', '2026-10-29'), row('disk-item-energy-capture-b', '2026-10-28')];
      expect(args).toEqual({ id: 'disk-item-energy-capture-a' });
      return {
        projectId: 'p',
        captureId: 'disk-item-energy-capture-a',
        countryItems: {},
        snapshot: {
          ...open,
          eexTrades: [trade('Month', '2026-11-01', 49, 'DE000A000001', { tradeTime: '2026-10-29T15:00:00Z' })],
        },
      };
    });
    const host = await showPanel();
    const select = host.querySelector<HTMLSelectElement>('select[aria-label="Compare with trading day"]')!;
    expect([...select.options].map((option) => option.textContent)).toEqual([
      'No comparison',
      'vs Thu 29 Oct',
      'Compare with 28 Oct 2026',
    ]);
    expect(host.textContent).toContain(
      'Largest changes since 29 Oct 2026: Nov 2026 +1.00. 1 of 2 contracts traded on both days.',
    );
  });

  it('says when the comparison day cannot be opened', async () => {
    invoke.mockImplementation(async (command: string) => {
      if (command === 'list_energy_snapshots') return [row('disk-item-energy-capture-a', '2026-10-29')];
      throw 'The snapshot file is missing.';
    });
    const host = await showPanel();
    expect(host.querySelector('[role="alert"]')?.textContent).toBe(
      'The comparison day could not be opened. The snapshot file is missing.',
    );
  });

  it('refuses a malformed list instead of showing blanks', async () => {
    invoke.mockResolvedValue([{ id: 'x' }]);
    const host = await showPanel();
    expect(host.querySelector('[role="alert"]')?.textContent).toMatch(
      /^The comparison day could not be opened\. The reply of list_energy_snapshots is not valid/,
    );
  });
});
