// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EnergySnapshot } from '../energy/schema';
import { byText, mount } from '../test-support/dom';
import { defaultChannels, type Channels } from './channels';

vi.mock('../bridge/bridge', () => ({ invoke: vi.fn(), desktopMode: false }));

const { MapGrid } = await import('./MapGrid');
const { BoardLayers } = await import('./BoardLayers');

const board: NonNullable<EnergySnapshot['marketBoard']> = {
  day: '2026-12-01',
  latestDay: null,
  fetchedAt: '2026-12-02T05:00:00Z',
  mode: 'stored-zones',
  zones: [],
  countries: [],
  borders: [],
  warnings: [],
};
const snapshot: EnergySnapshot = {
  capturedAt: '2026-12-02T05:00:00Z',
  marketBoard: board,
  countries: [{ code: 'AT', name: 'Austria', region: 'Central', metrics: [], notes: [] }],
  sources: [],
};

afterEach(() => document.body.replaceChildren());

describe('the Map Grid controls', () => {
  it('put the layers tool away while comparing and, outside the desktop app, offer no day picker or comparison', () => {
    const host = mount(
      createElement(MapGrid, { snapshot, regionSelect: null, regionCountries: null, showSnapshots: () => {} }),
    );
    expect(host.querySelector('[aria-label="Board day controls"]')).toBeNull();
    expect(host.querySelector('[aria-label="Tile colour"]')).not.toBeNull();
    expect(host.querySelector('.market-board')).not.toBeNull();
    const compare = byText(host, 'button', 'Compare');
    expect(compare.getAttribute('title')).toBe('Compare board days');
    act(() => compare.click());
    expect(host.querySelector('[aria-label="Tile colour"]')).toBeNull();
    expect(host.querySelector('.market-board')).toBeNull();
    expect(host.textContent).toContain('Open the desktop app to compare saved or requested boards.');
    expect([...host.querySelectorAll('button')].some((button) => button.textContent === 'Compare days')).toBe(false);
  });
});

describe('the board layers tool', () => {
  it('switches the tile colour and the layers, and previews what is hovered or focused', () => {
    const changes: Channels[] = [];
    const previews: (string | null)[] = [];
    const host = mount(
      createElement(BoardLayers, {
        channels: defaultChannels,
        onChange: (next) => changes.push(next),
        onPreview: (key) => previews.push(key),
      }),
    );
    const renewables = byText(host, 'button', 'Renewables');
    expect(renewables.getAttribute('title')).toMatch(/^Renewables · Renewable production types/);
    act(() => renewables.click());
    const spread = [...host.querySelectorAll<HTMLLabelElement>('.board-switches label')].find(
      (label) => label.textContent === 'Price spread',
    )!;
    act(() => spread.querySelector('input')!.click());
    expect(changes).toEqual([
      { ...defaultChannels, colour: 'renewables' },
      { ...defaultChannels, spread: false },
    ]);
    act(() => renewables.focus());
    act(() => renewables.blur());
    expect(previews).toEqual(['renewables', null]);
    expect([...host.querySelectorAll('.board-switches legend')].map((legend) => legend.textContent)).toEqual([
      'Tile layers',
      'Connection layers',
    ]);
  });
});
