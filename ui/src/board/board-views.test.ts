// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BoardCell, EnergySnapshot, MarketBoard as Board } from '../energy/schema';
import { mainFeeds, row } from '../snapshots/fixtures';
import { byText, mount } from '../test-support/dom';
import { defaultChannels } from './channels';

vi.mock('../bridge/bridge', () => ({ invoke: vi.fn(), desktopMode: true }));

const { MarketBoard } = await import('./MarketBoard');
const { BoardPreview } = await import('./BoardPreview');
const { BoardDayPicker } = await import('./BoardDayPicker');
const { markUnreadable } = await import('../energy/unreadable-captures');
const { ZoomControl, atlasZoomTarget } = await import('./ZoomControl');

const cell = (value: number | null, fields: Partial<BoardCell> = {}): BoardCell => ({
  value,
  state: 'observed',
  period: '2026-12-01',
  source: 'prices',
  ...fields,
});
const missing = cell(null, { state: 'missing' });

const board: Board = {
  day: '2026-12-01',
  latestDay: null,
  fetchedAt: '2026-12-02T05:00:00Z',
  mode: 'stored-zones',
  zones: [
    {
      code: 'AT',
      label: 'Austria',
      countries: ['AT'],
      price: cell(80),
      demand: cell(7.2),
      generation: cell(6.1, { hour: 18 }),
      renewableShare: cell(70),
      fuelMix: [
        { fuel: 'hydro', value: 4 },
        { fuel: 'gas', value: 2.1 },
      ],
    },
    {
      code: 'CH',
      label: 'Switzerland',
      countries: ['CH'],
      price: cell(0),
      demand: missing,
      generation: missing,
      renewableShare: missing,
      fuelMix: [],
    },
    {
      code: 'DE-LU',
      label: 'Germany and Luxembourg',
      countries: ['DE', 'LU'],
      price: missing,
      demand: missing,
      generation: missing,
      renewableShare: missing,
      fuelMix: [],
    },
  ],
  countries: [
    {
      code: 'AT',
      name: 'Austria',
      zones: ['AT'],
      gasFill: cell(81.5, { period: '2026-11-30 · gas day', source: 'storage' }),
      gasStock: cell(70, { period: '2026-11-30 · gas day' }),
      gasWithdrawal: missing,
      lngSendOut: missing,
    },
  ],
  borders: [{ id: 'CH--AT', from: 'CH', to: 'AT', flow: cell(-1.3, { source: 'electricity' }), spread: cell(12.4) }],
  warnings: ['Prices are day-ahead (12.1.D) from the archive.', 'Something else.'],
};

const snapshot: EnergySnapshot = {
  capturedAt: '2026-12-02T05:00:00Z',
  marketBoard: board,
  countries: [{ code: 'AT', name: 'Austria', region: 'Central', metrics: [], notes: [] }],
  sources: [],
};

afterEach(() => document.body.replaceChildren());

function showBoard(query = '') {
  const selected: string[] = [];
  const host = mount(
    createElement(MarketBoard, {
      board,
      channels: defaultChannels,
      highlight: null,
      selection: null,
      onSelect: (next) => selected.push(`${next.kind}:${next.id}`),
      query,
      countryCodes: null,
    }),
  );
  return { host, selected };
}

describe('the market board', () => {
  it('draws every tile, frame and route, labelled, and never draws a missing reading as zero', () => {
    const { host } = showBoard();
    expect(host.querySelectorAll('[data-select^="zone:"]')).toHaveLength(42);
    expect(host.querySelectorAll('[data-select^="country:"]')).toHaveLength(44);
    expect(host.querySelectorAll('[data-select^="border:"]')).toHaveLength(77);
    const at = host.querySelector('[data-select="zone:AT"]')!;
    expect(at.getAttribute('aria-label')).toContain('AT, Austria, market area. Price 80.0 EUR per MWh');
    expect(at.textContent).toContain('GEN 6.118h');
    const de = host.querySelector('[data-select="zone:DE-LU"]')!;
    expect(de.querySelector('.board-value')?.textContent).toBe('–');
    expect(de.querySelector('rect[fill^="url(#"]')).not.toBeNull();
    expect(host.querySelector('[data-select="zone:CH"] .board-value')?.textContent).toBe('0.0');
  });

  it('points a border filed the other way round along its reading and selects with Enter', () => {
    const { host, selected } = showBoard();
    const border = host.querySelector('[data-select="border:CH--AT"]')!;
    expect(border.getAttribute('aria-label')).toBe(
      'Connection CH to AT. Net flow 1.30 GW towards CH, 1 Dec 2026. Price spread 12.4 EUR per MWh, 1 Dec 2026',
    );
    // The route runs from AT leftwards to CH; the reading flows towards CH, so the arrow points left.
    expect(border.querySelector('.board-arrow')?.getAttribute('data-direction')).toBe('180');
    act(() => border.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(selected).toEqual(['border:CH--AT']);
  });

  it('shows the legend, the footer with its counts and rewritten notes, and a search with no match', () => {
    const { host } = showBoard();
    expect(host.querySelector('.board-bands')?.getAttribute('aria-label')).toBe(
      'Daily bands with about the same number of reporting zones',
    );
    expect(host.textContent).toContain(
      'Reported · prices 2/3 · power 1/3 · flows 1/1 · gas 1/1 · price spreads 1/1 ready',
    );
    expect(host.textContent).toContain('2 source notes');
    expect(host.textContent).toContain('The board shows the mean price of the Brussels market day');
    expect(host.querySelector('[aria-label="Board zoom"]')).not.toBeNull();
    document.body.replaceChildren();
    expect(showBoard('atlantis').host.textContent).toContain('No matching market areas or countries.');
  });
});

describe('the board preview', () => {
  it('shows a zone’s readings, fuel mix, country gas and the sections it is given', () => {
    const opened: string[] = [];
    const host = mount(
      createElement(BoardPreview, {
        board,
        snapshot,
        selection: { kind: 'zone', id: 'AT' },
        openCountry: (code) => opened.push(code),
        pinned: false,
        pin: () => {},
        ask: () => {},
        sections: {
          hourly: (selection, day) => createElement('p', null, `hourly ${selection.id} ${day}`),
          history: (request) => createElement('p', null, `history ${request.scope} ${request.place}`),
        },
      }),
    );
    const text = host.textContent ?? '';
    const parts = [
      'Bidding zone · Board day 1 Dec 2026',
      'Reported generation 6.1 GW 18:00 UTC hour',
      '18:00 UTC hour · GW',
      'Austria · Gas',
      'Gas day 30 Nov 2026',
    ];
    // The readings views fill the hourly card and the zone's and country's histories.
    parts.push('hourly AT 2026-12-01', 'history zone AT', 'history country AT');
    for (const part of parts) expect(text).toContain(part);
    expect(host.querySelector('[aria-label="Pin Austria in a new window"]')).not.toBeNull();
    act(() => byText(host, 'button', 'Open country profile').click());
    expect(opened).toEqual(['AT']);
  });

  it('shows a border’s interconnector with the way power flowed', () => {
    const host = mount(
      createElement(BoardPreview, {
        board,
        snapshot,
        selection: { kind: 'border', id: 'CH--AT' },
        openCountry: () => {},
        pinned: false,
      }),
    );
    const section = host.querySelector('[aria-label="Interconnector"]')!;
    expect(section.querySelector('p')?.textContent).toBe('AT → CH');
    expect(section.textContent).toContain('Net flow · CH → AT -1.3 GW Reported');
    expect(section.textContent).toContain('Price spread · AT − CH 12.4 €/MWh Reported');
    expect(host.textContent).toContain('Market border · Board day 1 Dec 2026');
    expect(host.textContent).not.toContain('Open country profile');
  });

  it('says when the snapshot has nothing for the selection', () => {
    const host = mount(
      createElement(BoardPreview, {
        board,
        snapshot,
        selection: { kind: 'border', id: 'NO1--NO2' },
        openCountry: () => {},
        pinned: true,
      }),
    );
    expect(host.textContent).toContain('This snapshot has no readings for NO1--NO2.');
    expect(host.textContent).toContain('Retrieved 2 Dec 2026 · 05:00 UTC');
  });
});

const noneStored = { stored: [], listing: 'listed', loadStored: async () => {} } as const;

describe('the board day picker', () => {
  it('marks the stored days as the Snapshots calendar does, asking for the list as it opens', async () => {
    const loadStored = vi.fn(async () => {});
    const stored = [
      row('full', { requestedDate: '2026-12-20', feeds: mainFeeds('2026-12-20') }),
      row('partial', {
        requestedDate: '2026-12-21',
        coverage: 'partial',
        feeds: mainFeeds('2026-12-21', { prices: { status: 'none', outcome: 'error', detail: 'No answer.' } }),
      }),
      // Read as full by the catalogue, refused by the page's own check.
      row('damaged', { requestedDate: '2026-12-19', feeds: mainFeeds('2026-12-19') }),
    ];
    markUnreadable(stored[2].id, 'countries: expected an array');
    const host = mount(
      createElement(BoardDayPicker, {
        boardDay: '2026-12-22',
        busy: false,
        changeDay: () => undefined,
        stored,
        listing: 'listed',
        loadStored,
      }),
    );
    act(() => host.querySelector<HTMLButtonElement>('[title="Choose a board day"]')!.click());
    expect(loadStored).toHaveBeenCalledTimes(1);
    const cell = (day: string) => host.querySelector<HTMLButtonElement>(`[role="dialog"] button[data-day="${day}"]`)!;
    expect(cell('2026-12-20').querySelector('.coverage-mark')!.getAttribute('data-mark')).toBe('full');
    expect(cell('2026-12-21').querySelector('.coverage-mark')!.getAttribute('data-mark')).toBe('partial');
    expect(cell('2026-12-21').querySelector('.error-dot')).not.toBeNull();
    expect(cell('2026-12-22').querySelector('.coverage-mark')!.getAttribute('data-mark')).toBe('none');
    expect(cell('2026-12-20').getAttribute('aria-label')).toBe('20 Dec 2026 · Full');
    expect(cell('2026-12-19').getAttribute('aria-label')).toBe('19 Dec 2026 · Not loaded · Source error');
    expect(cell('2026-12-22').disabled).toBe(false);
    expect(host.querySelector('[role="dialog"] [aria-label="Calendar key"]')).not.toBeNull();
  });

  it('marks no day before the stored list has arrived', () => {
    const host = mount(
      createElement(BoardDayPicker, {
        boardDay: '2026-12-22',
        busy: false,
        changeDay: () => undefined,
        ...noneStored,
        listing: 'loading',
      }),
    );
    act(() => host.querySelector<HTMLButtonElement>('[title="Choose a board day"]')!.click());
    const cell = host.querySelector<HTMLButtonElement>('[role="dialog"] button[data-day="2026-12-20"]')!;
    expect(cell.querySelector('.coverage-mark')).toBeNull();
    expect(cell.getAttribute('aria-label')).toBe('20 Dec 2026');
  });

  it('says when the stored days cannot be listed', async () => {
    const host = mount(
      createElement(BoardDayPicker, {
        boardDay: '2026-12-22',
        busy: false,
        changeDay: () => undefined,
        stored: [],
        listing: 'listed',
        loadStored: () => Promise.reject('The catalogue could not be read.'),
      }),
    );
    await act(async () => host.querySelector<HTMLButtonElement>('[title="Choose a board day"]')!.click());
    expect(host.querySelector('[role="dialog"] [role="alert"]')!.textContent).toBe(
      'Stored days could not be shown. The catalogue could not be read.',
    );
  });

  it('keeps the previous day from going before 2015 and moves one day otherwise', () => {
    const days: (string | null)[] = [];
    const host = mount(
      createElement(BoardDayPicker, {
        boardDay: '2015-01-01',
        busy: false,
        changeDay: (day) => days.push(day),
        ...noneStored,
      }),
    );
    expect(host.querySelector<HTMLButtonElement>('[aria-label="Previous board day"]')!.disabled).toBe(true);
    act(() => host.querySelector<HTMLButtonElement>('[aria-label="Next board day"]')!.click());
    act(() => byText(host, 'button', 'Latest').click());
    expect(days).toEqual(['2015-01-02', null]);
  });

  // Control-K moves the focus to the search, and opening another menu is a press outside.
  it.each([
    ['Escape', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ['a press outside', () => document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))],
    ['the focus moving elsewhere', () => outside().focus()],
  ])('closes on %s', (_, away) => {
    const host = mount(
      createElement(BoardDayPicker, { boardDay: '2026-12-01', busy: false, changeDay: () => undefined, ...noneStored }),
    );
    act(() => host.querySelector<HTMLButtonElement>('[title="Choose a board day"]')!.click());
    expect(host.querySelector('[role="dialog"]')).not.toBeNull();
    act(() => host.querySelector<HTMLButtonElement>('[role="dialog"] button[data-day="2026-12-02"]')?.focus());
    expect(host.querySelector('[role="dialog"]')).not.toBeNull();
    act(away);
    expect(host.querySelector('[role="dialog"]')).toBeNull();
  });
});

function outside(): HTMLInputElement {
  const field = document.createElement('input');
  document.body.append(field);
  return field;
}

describe('the zoom control', () => {
  it('names its map, and shows the country atlas the same way', () => {
    const calls: string[] = [];
    const host = mount(
      createElement(ZoomControl, {
        target: atlasZoomTarget,
        scale: 0.756,
        fitted: true,
        zoomOut: () => calls.push('out'),
        zoomIn: () => calls.push('in'),
        actualSize: () => calls.push('actual'),
        fit: () => calls.push('fit'),
      }),
    );
    expect(host.querySelector('[role="group"]')?.getAttribute('aria-label')).toBe('Atlas zoom');
    const level = host.querySelector('[aria-label="Show atlas at actual size"]')!;
    expect([level.textContent, level.getAttribute('aria-description'), level.getAttribute('title')]).toEqual([
      '76%',
      'Current zoom 76%',
      'Reset zoom to 100%',
    ]);
    const fit = host.querySelector('[aria-label="Fit country atlas"]')!;
    expect([fit.getAttribute('title'), fit.getAttribute('aria-pressed')]).toEqual(['Fit country atlas (0)', 'true']);
    for (const name of ['Zoom out (−)', 'Zoom in (+)', 'Show atlas at actual size', 'Fit country atlas'])
      act(() => host.querySelector<HTMLButtonElement>(`[aria-label="${name}"]`)!.click());
    expect(calls).toEqual(['out', 'in', 'actual', 'fit']);
  });
});
