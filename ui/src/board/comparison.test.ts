import { describe, expect, it } from 'vitest';
import type { BoardCell, MarketBoard } from '../energy/schema';
import { boardOfDay } from './compare-days';
import { cellText, changeText, comparisonDay, comparisonRows, gasChange, noBoardText, sideRecord } from './comparison';

const cell = (value: number | null, fields: Partial<BoardCell> = {}): BoardCell => ({
  value,
  state: 'observed',
  period: '2026-12-01',
  source: 'prices',
  ...fields,
});
const gasCell = (value: number | null, fields: Partial<BoardCell> = {}) =>
  cell(value, { period: '2026-11-30 · gas day', source: 'storage', ...fields });

function board(day: string, fields: Partial<MarketBoard> = {}): MarketBoard {
  return {
    day,
    latestDay: null,
    fetchedAt: `${day}T20:00:00Z`,
    mode: 'stored-zones',
    zones: [],
    countries: [],
    borders: [],
    warnings: [],
    ...fields,
  };
}

const zone = (code: string, price: BoardCell) => ({
  code,
  label: code,
  countries: [],
  price,
  demand: cell(null, { state: 'missing' }),
  generation: cell(1),
  renewableShare: cell(2),
  fuelMix: [],
});
const country = (code: string, gasFill: BoardCell) => ({
  code,
  name: code,
  zones: [],
  gasFill,
  gasStock: gasCell(1),
  gasWithdrawal: gasCell(1),
  lngSendOut: gasCell(1),
});

describe('board comparison', () => {
  it.each([
    ['2026-12-02', null],
    ['2014-12-31', null],
    ['2026-12-18', null],
    ['nonsense', null],
    ['2015-01-01', '2015-01-01'],
    ['01122026', '2026-12-01'],
  ])('takes %s as a comparison day for the board of 2 Dec 2026: %s', (text, expected) => {
    expect(comparisonDay(text, '2026-12-02', '2026-12-17')).toBe(expected);
  });

  it('lists the union of places with cells and the change of complete readings', () => {
    const open = board('2026-12-02', { zones: [zone('AT', cell(60)), zone('FR', cell(55, { state: 'partial' }))] });
    const other = board('2026-12-01', { zones: [zone('AT', cell(50.5)), zone('BE', cell(40, { hour: 7 }))] });
    const rows = comparisonRows(open, other, 'price');
    expect(rows.map((row) => row.id)).toEqual(['AT', 'BE', 'FR']);
    expect(rows.map(changeText)).toEqual(['+9.5', '—', '—']);
    expect(rows.map((row) => [cellText(row.left), cellText(row.right)])).toEqual([
      ['50.5', '60'],
      ['40 · 07:00 UTC hour', 'Missing'],
      ['Missing', '55 · Partial'],
    ]);
    expect(sideRecord('2026-12-01', rows[2].left)).toBe('No record');
    expect(sideRecord('2026-12-02', rows[0].right)).toBe('2 Dec 2026 · prices · 1 Dec 2026 · Reported');
  });

  it('labels flow and spread rows by their direction', () => {
    const border = { id: 'AT--CH', from: 'AT', to: 'CH', flow: cell(1), spread: cell(2) };
    expect(comparisonRows(board('2026-12-02', { borders: [border] }), board('2026-12-01'), 'flow')[0].label).toBe(
      'AT → CH',
    );
    expect(comparisonRows(board('2026-12-02', { borders: [border] }), board('2026-12-01'), 'spread')[0].label).toBe(
      'CH − AT',
    );
  });

  it.each([
    [gasCell(80), gasCell(80), 'Unchanged', true],
    [gasCell(80), gasCell(80.4), 'Revised +0.4 pp', true],
    [gasCell(80), gasCell(80, { source: 'other' }), 'Different or unknown sources', true],
    [gasCell(80, { state: 'partial' }), gasCell(81, { state: 'partial' }), 'Incomplete reports', true],
    [gasCell(80, { state: 'partial' }), gasCell(81), 'Report status changed', true],
    [gasCell(80, { period: '2026-11-29 · gas day' }), gasCell(81), '+1', false],
  ])('compares gas fill of one gas day', (left, right, text, sameDay) => {
    const rows = comparisonRows(
      board('2026-12-02', { countries: [country('AT', right)] }),
      board('2026-12-01', { countries: [country('AT', left)] }),
      'gasFill',
    );
    expect(gasChange(rows[0])).toEqual({ text, sameDay });
  });
});

describe('the comparison day’s board', () => {
  const row = (id: string, boardDay: string, archived = false) => ({
    id,
    capturedAt: '2026-12-02T06:00:00Z',
    requestedDate: null,
    boardDay,
    archived,
    bundled: false,
    coverage: 'full',
    feeds: [],
  });
  const workspace = (day: string) => ({
    projectId: 'p',
    captureId: 'c',
    countryItems: {},
    snapshot: {
      capturedAt: '2026-12-02T06:00:00Z',
      marketBoard: board(day),
      countries: [{ code: 'AT', name: 'Austria', region: 'Central', metrics: [], notes: [] }],
      sources: [],
    },
  });

  it('opens the first saved capture of the day that is not archived', async () => {
    const calls: unknown[][] = [];
    const result = await boardOfDay(async (command, args) => {
      calls.push([command, args]);
      return command === 'list_energy_snapshots'
        ? [row('old', '2026-12-01', true), row('kept', '2026-12-01')]
        : workspace('2026-12-01');
    }, '2026-12-01');
    expect(calls[1]).toEqual(['open_energy_snapshot', { id: 'kept' }]);
    expect(result.board.day).toBe('2026-12-01');
  });

  it('requests a day without a capture and refuses a board of another day', async () => {
    const calls: unknown[][] = [];
    const reply = (command: string, args?: Record<string, unknown>) => {
      calls.push([command, args]);
      return Promise.resolve(command === 'list_energy_snapshots' ? [] : workspace('2026-11-30'));
    };
    await expect(boardOfDay(reply, '2026-12-01')).rejects.toThrow(noBoardText);
    expect(calls[1]).toEqual(['request_energy_day', { date: '2026-12-01' }]);
  });
});
