// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { country, demand, energinet, sharedAreaWeek, snapshotOf } from '../energy/fixtures';
import { record } from '../inventory/test-records';
import { byText, mount } from '../test-support/dom';
import type { CanvasPicks } from '../workspace/EnergyCanvas';

// Reduced motion: the tiles then take no layout animation, whose features motion loads after a test
// (and its page) may already be gone.
window.matchMedia = ((query: string) => ({
  matches: query.includes('reduce'),
  media: query,
  addEventListener: () => {},
  removeEventListener: () => {},
  addListener: () => {},
  removeListener: () => {},
  onchange: null,
  dispatchEvent: () => false,
})) as typeof window.matchMedia;

vi.mock('../bridge/bridge', () => ({ invoke: vi.fn(), desktopMode: false }));
vi.mock('../inventory/outlines', () => ({ loadOutlines: () => new Promise(() => {}), useOutlines: () => null }));
vi.mock('../device-settings/device-settings', () => ({
  useDeviceSettings: () => ({ settings: { enabledSources: { eex: true } }, loadError: '' }),
}));

const { EnergyCanvas } = await import('../workspace/EnergyCanvas');
const { CountryPreview } = await import('./CountryPreview');

// Complete load-zone coverage, so the tiles carry no coverage mark.
const covered = { loadCoverage: 1 };
const snapshot = snapshotOf(
  [
    country('DE', 'Germany', 'Central', [demand(1200)], covered),
    country('AT', 'Austria', 'Central', [demand(170)], covered),
    country('DK', 'Denmark', 'Nordic', [], covered),
  ],
  [energinet],
);

function picks(extra: Partial<CanvasPicks> = {}): CanvasPicks {
  return {
    selected: null,
    focusedMetricKey: null,
    select: vi.fn(),
    assetId: null,
    selectAsset: vi.fn(),
    clearSelection: vi.fn(),
    inventory: { assets: [], loaded: true, error: '', retry: vi.fn() },
    ...extra,
  };
}

const canvas = (view: 'grid' | 'tree', chosen: CanvasPicks, query = '') =>
  createElement(EnergyCanvas, {
    view,
    snapshot,
    assets: [],
    region: '',
    setRegion: () => {},
    showSnapshots: () => {},
    picks: chosen,
    board: {
      selection: null,
      select: () => {},
      query,
      changeBoardDay: null,
      dayBusy: false,
      dayError: '',
      stored: [],
      listing: 'listed',
      loadStored: async () => {},
    },
  });

afterEach(() => document.body.replaceChildren());

// jsdom lays nothing out; the tree's virtual rows need a viewport height.
Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
  configurable: true,
  get(this: HTMLElement) {
    return this.classList.contains('tree-scroller') ? 520 : 0;
  },
});

describe('the country atlas', () => {
  it('shows a tile per country and ranks them, Denmark by its national reading', () => {
    const chosen = picks();
    const host = mount(canvas('grid', chosen));
    act(() => byText(host, 'button', 'Country atlas').click());
    expect(chosen.clearSelection).toHaveBeenCalled();
    const tiles = [...host.querySelectorAll('.atlas-tile')].map((tile) => tile.getAttribute('aria-label'));
    expect(tiles).toEqual([
      'Germany · 1,200 GWh',
      'Austria · 170 GWh',
      'Denmark · 90 GWh · Energinet · gross consumption',
    ]);
    const ranks = [...host.querySelectorAll('.atlas-rank-row')].map((row) => row.getAttribute('aria-label'));
    expect(ranks).toEqual([
      'Rank 1, Germany, 1,200 GWh',
      'Rank 2, Austria, 170 GWh',
      'Rank 3, Denmark, 90 GWh, Energinet · gross consumption',
    ]);
    expect(host.textContent).toContain('Country 3/3');
    expect(host.textContent).toContain(' Includes complete supplemental national readings.');
    expect(host.textContent).toContain('* Incomplete or unknown load-zone coverage');
    act(() => (host.querySelector('[data-select="country:AT"]') as HTMLElement).click());
    expect(chosen.select).toHaveBeenCalledWith('AT', undefined);
    expect(host.querySelector('[aria-label="Atlas zoom"]')).not.toBeNull();
    expect(host.querySelector('[aria-label="Fit country atlas"]')).toBeNull();
  });

  it('ranks the tiles into rows of nine and zooms with the keys between 50% and 200%', () => {
    const host = mount(canvas('grid', picks()));
    act(() => byText(host, 'button', 'Country atlas').click());
    act(() => byText(host, 'button', 'Ranked').click());
    const place = (code: string) => {
      const tile = host.querySelector<HTMLElement>(`[data-select="country:${code}"]`)!;
      return [tile.style.gridColumn, tile.style.gridRow];
    };
    expect([place('DE'), place('AT'), place('DK')]).toEqual([
      ['1', '1'],
      ['2', '1'],
      ['3', '1'],
    ]);
    const viewport = host.querySelector<HTMLElement>('.atlas-viewport')!;
    const level = () => host.querySelector('.zoom-level')?.textContent;
    const press = (key: string) =>
      act(() => viewport.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
    press('+');
    expect(level()).toBe('120%');
    for (let step = 0; step < 6; step += 1) press('=');
    expect(level()).toBe('200%');
    press('0');
    for (let step = 0; step < 6; step += 1) press('-');
    expect(level()).toBe('50%');
  });

  it('says so when the search leaves no country', () => {
    const host = mount(canvas('grid', picks(), 'zz'));
    act(() => byText(host, 'button', 'Country atlas').click());
    expect(host.textContent).toContain('No countries match these filters.');
  });
});

describe('the Tree View', () => {
  it('lists readings and infrastructure as tree items, moved through and chosen by keys', () => {
    const chosen = picks({
      inventory: {
        assets: [
          record('gen:1', { name: 'Lausitz' }),
          record('gen:2', { name: 'Oslo hydro', country: 'NO', kind: 'hydro' }),
        ],
        loaded: true,
        error: '',
        retry: vi.fn(),
      },
    });
    const host = mount(canvas('tree', chosen));
    const names = () =>
      [...host.querySelectorAll('[role="treeitem"]')].map((row) => row.querySelector('.tree-name')?.textContent);
    expect(names()).toEqual(['Central', 'Austria', 'Germany', 'Nordic', 'Other locations']);
    const austria = [...host.querySelectorAll<HTMLElement>('[role="treeitem"]')][1];
    expect(austria.getAttribute('aria-level')).toBe('2');
    expect(austria.querySelector('.tree-value')?.textContent).toBe('170 GWh');
    act(() => austria.focus());
    act(() => austria.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true })));
    act(() =>
      (host.querySelector('[data-row-id="DE"]') as HTMLElement).dispatchEvent(
        new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }),
      ),
    );
    expect(names()).toEqual([
      'Central',
      'Austria',
      'Germany',
      'Electricity',
      'Infrastructure',
      'Nordic',
      'Other locations',
    ]);
    act(() =>
      (host.querySelector('[data-row-id="DE"]') as HTMLElement).dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }),
      ),
    );
    expect(chosen.select).toHaveBeenCalledWith('DE');
    // A click opens a topic; its reading selects the country with that metric.
    act(() => (host.querySelector('[data-row-id="DE/electricity"]') as HTMLElement).click());
    act(() => (host.querySelector('[data-row-id="DE/demand"]') as HTMLElement).click());
    expect(chosen.select).toHaveBeenLastCalledWith('DE', 'demand');
  });

  // Before the editions are read, an empty tree is not yet known to be empty.
  it.each([
    [false, '', 'Loading records…'],
    [true, '', 'No records match this search.'],
    [false, 'The built-in edition could not be read.', 'No records match this search.'],
  ])('with the editions read %s and error "%s" an empty tree says "%s"', (loaded, error, text) => {
    const host = mount(canvas('tree', picks({ inventory: { assets: [], loaded, error, retry: vi.fn() } }), 'zzz'));
    expect(host.querySelector('.energy-tree .canvas-message')!.textContent).toBe(text);
  });

  it('shows the inventory failure with Retry', () => {
    const retry = vi.fn();
    const host = mount(
      canvas(
        'tree',
        picks({ inventory: { assets: [], loaded: false, error: 'The built-in edition could not be read.', retry } }),
      ),
    );
    expect(host.querySelector('[role="alert"]')?.textContent).toContain('The built-in edition could not be read.');
    act(() => byText(host, 'button', 'Retry').click());
    expect(retry).toHaveBeenCalled();
  });
});

describe('the country preview', () => {
  it("shows Denmark's national demand, its hourly card and history, and pins", () => {
    const detach = vi.fn();
    const sections = { hourly: vi.fn(() => null), history: vi.fn(() => null) };
    const host = mount(
      createElement(CountryPreview, {
        country: snapshot.countries[2],
        snapshot,
        metricKey: 'demand',
        pinned: false,
        detach,
        ask: vi.fn(),
        sections,
      }),
    );
    expect(host.querySelector('[aria-label="National electricity demand"]')?.textContent).toContain(
      'Energinet · Gross consumption · 90 GWh',
    );
    expect(host.textContent).toContain('Complete · 24 of 24 intervals reported.');
    expect(host.textContent).toContain('Nordic · 1 reading');
    expect(sections.hourly).toHaveBeenCalledWith({ kind: 'country', id: 'DK' }, '2026-12-01', 'Denmark');
    expect(sections.history).toHaveBeenCalledWith(
      expect.objectContaining({ scope: 'country', place: 'DK', initialKey: 'demand' }),
    );
    act(() => (host.querySelector('[aria-label="Pin Denmark in a new window"]') as HTMLElement).click());
    expect(detach).toHaveBeenCalled();
    expect(host.querySelector('[title="Start a chat about Denmark"]')).not.toBeNull();
  });
});

describe('the country preview of a shared bidding zone', () => {
  it('counts no complete day and names the shared zone', () => {
    const luxembourg = country('LU', 'Luxembourg', 'Central', [], { ...covered, generationWeek: sharedAreaWeek });
    const host = mount(
      createElement(CountryPreview, {
        country: luxembourg,
        snapshot: { ...snapshot, countries: [...snapshot.countries, luxembourg] },
        metricKey: null,
        pinned: true,
      }),
    );
    expect(host.textContent).toContain('0 of 7 days have complete data · Shared bidding zone');
    expect(host.textContent).toContain('Seven-day reported electricity generation Unavailable');
    expect(host.textContent).toContain('Saved 2 Dec 2026 · 05:00 UTC');
    expect(host.querySelector('[aria-label^="Pin "]')).toBeNull();
  });
});
