// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { country } from '../energy/fixtures';
import type { EnergySnapshot } from '../energy/schema';
import { trade } from '../futures/fixtures';
import { byText, mount } from '../test-support/dom';
import type { CanvasView } from '../canvas/views';
import { appliedRegion, otherLocations, regionAssets, regionsOf } from '../canvas/regions';

const switches = vi.hoisted(() => ({ eex: true }));
vi.mock('../bridge/bridge', () => ({ invoke: vi.fn(), desktopMode: false }));
vi.mock('../inventory/outlines', () => ({ loadOutlines: () => new Promise(() => {}), useOutlines: () => null }));
vi.mock('../device-settings/device-settings', () => ({
  useDeviceSettings: () => ({ settings: { enabledSources: switches }, loadError: '' }),
}));

const { EnergyCanvas, eexOffText } = await import('./EnergyCanvas');

const board: EnergySnapshot['marketBoard'] = {
  day: '2026-10-29',
  latestDay: null,
  fetchedAt: '2026-10-30T17:00:00Z',
  mode: 'stored-zones',
  zones: [],
  countries: [],
  borders: [],
  warnings: [],
};

function snapshot(fields: Partial<EnergySnapshot> = {}): EnergySnapshot {
  return {
    capturedAt: '2026-10-30T17:00:00Z',
    countries: [
      country('FR', 'France', 'Central-West'),
      country('NO', 'Norway', 'Nordic'),
      country('DE', 'Germany', 'Central-West'),
    ],
    sources: [],
    eexTrades: [
      trade('Month', '2026-11-01', 50, 'DE50'),
      trade('Month', '2026-11-01', 90, 'DE90', { product: 'EEX Alpha Power Base Month Future' }),
    ],
    ...fields,
  };
}

function show(view: CanvasView, value = snapshot(), region = '') {
  const calls = { region: [] as string[], browse: 0 };
  const host = mount(
    createElement(EnergyCanvas, {
      view,
      snapshot: value,
      assets: null,
      region,
      setRegion: (next: string) => calls.region.push(next),
      showSnapshots: () => (calls.browse += 1),
    }),
  );
  return { host, calls };
}

afterEach(() => {
  document.body.replaceChildren();
  switches.eex = true;
});

describe('the Data Canvas body', () => {
  it.each([
    ['grid', 'Map Grid', '3 countries'],
    ['market', 'Futures', '2 markets'],
    ['tree', 'Tree View', '3 locations'],
  ] as const)('heads the %s view with its label and count', (view, label, count) => {
    const { host } = show(view);
    expect(host.querySelector('.canvas-heading h3')?.textContent).toBe(label);
    expect(host.querySelector('.canvas-count')?.textContent).toBe(count);
  });

  it('counts one market in the singular and leaves assets uncounted without an inventory', () => {
    expect(
      show('market', snapshot({ eexTrades: [trade('Month', '2026-11-01', 50, 'DE50')] })).host.querySelector(
        '.canvas-count',
      )?.textContent,
    ).toBe('1 market');
    const map = show('map').host;
    expect(map.querySelector('.canvas-heading h3')?.textContent).toBe('Infrastructure Map');
    expect(map.querySelector('.canvas-count')).toBeNull();
  });

  it('explains a board-less capture on the Map Grid and offers the snapshots', () => {
    const { host, calls } = show('grid');
    expect(host.textContent).toContain('This snapshot contains country summaries');
    expect(host.textContent).toContain(
      'Open a snapshot with bidding-zone data. To get the board for this day, request the data again.',
    );
    act(() => byText(host, 'button', 'Browse snapshots').click());
    expect(calls.browse).toBe(1);
  });

  it('offers the capture regions with a board, applying only a stored region that still exists', () => {
    const { host, calls } = show('grid', snapshot({ marketBoard: board }), 'Baltic');
    const select = host.querySelector<HTMLSelectElement>('select[aria-label="Region"]')!;
    expect([...select.options].map((option) => option.value)).toEqual(['', 'Central-West', 'Nordic']);
    expect(select.value).toBe('');
    act(() => {
      select.value = 'Nordic';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(calls.region).toEqual(['Nordic']);
    expect(host.textContent).not.toContain('country summaries');
  });

  it('draws the futures panel while EEX is on and says how to turn it on otherwise', () => {
    expect(show('market').host.textContent).toContain('EEX futures');
    switches.eex = false;
    const host = show('market').host;
    expect(host.textContent).toContain(eexOffText);
    expect(host.textContent).not.toContain('EEX futures');
  });
});

describe('the region filter', () => {
  const value = snapshot();
  const assets = [
    { id: 'a', country: 'FR' },
    { id: 'b', country: 'NO' },
    { id: 'c', country: 'IS' },
  ];

  it('lists the sorted regions, and "Other locations" for the tree', () => {
    expect(regionsOf(value, false)).toEqual(['Central-West', 'Nordic']);
    expect(regionsOf(value, true)).toEqual(['Central-West', 'Nordic', otherLocations]);
    expect(appliedRegion('Nordic', regionsOf(value, false))).toBe('Nordic');
    expect(appliedRegion('Baltic', regionsOf(value, false))).toBe('');
  });

  it.each([
    ['', ['a', 'b', 'c']],
    ['Central-West', ['a']],
    ['Nordic', ['b']],
    [otherLocations, ['c']],
  ])('region "%s" keeps assets %j', (region, ids) => {
    expect(regionAssets(value, region, assets).map((asset) => asset.id)).toEqual(ids);
  });
});
