import { describe, expect, it } from 'vitest';
import { country, demand, energinet, snapshotOf } from '../energy/fixtures';
import { atlasScale, rankedTiles, tileOf, tilePlaces } from './atlas-model';
import { binColour, binOf } from './atlas-scale';
import { demandText } from './demand';
import { gridPositions } from './grid';
import { sparklineOf } from './sparkline';
import { reportingNotes } from './preview-texts';

describe('atlas bins', () => {
  const scale = { min: 10, max: 60, unit: 'GWh' };
  it.each([
    [10, 0],
    [19.99, 0],
    [20, 1],
    [45, 3],
    [59.9, 4],
    [60, 4],
  ])('%s falls in bin %s of 10 to 60', (value, bin) => expect(binOf(value, scale)).toBe(bin));

  it('puts every value in bin 2 when all countries report the same value', () => {
    const snapshot = snapshotOf([
      country('AT', 'Austria', 'North', [demand(5)]),
      country('BE', 'Belgium', 'North', [demand(5)]),
    ]);
    const scaleOfAll = atlasScale(snapshot, 'demand')!;
    expect(snapshot.countries.map((entry) => tileOf(snapshot, entry, 'demand', scaleOfAll).bin)).toEqual([2, 2]);
  });

  it('mixes the layer colour with the dark base, more of it for higher bins', () => {
    expect(binColour('#ffffff', 0)).toBe('#454b4f');
    expect(binColour('#f0b26b', 4)).toBe('#cf9c61');
  });
});

describe('national demand in the atlas', () => {
  it("shows Denmark's complete Energinet reading of 90,000 MWh as 90 GWh, marked '*'", () => {
    const denmark = country('DK', 'Denmark', 'North');
    const snapshot = snapshotOf([denmark, country('DE', 'Germany', 'North', [demand(1200)])], [energinet]);
    const tile = tileOf(snapshot, denmark, 'demand', atlasScale(snapshot, 'demand'));
    expect(tile.metric).toMatchObject({ value: 90, unit: 'GWh', national: true });
    expect(tile.text).toBe('90');
    expect(tile.mark).toBe('*');
    expect(tile.label).toBe('Denmark · 90 GWh · Energinet · gross consumption');
  });

  it('leaves an incomplete national reading out and explains the missing total', () => {
    const denmark = country('DK', 'Denmark', 'North');
    const snapshot = snapshotOf([denmark], [{ ...energinet, present: 20 }]);
    const tile = tileOf(snapshot, denmark, 'demand', null);
    expect(tile.metric).toBeNull();
    expect(tile.label).toBe('Denmark · This snapshot has no ENTSO-E national demand total.');
  });

  it('names a shared zone for a country without a national total', () => {
    const cell = (value: number | null, state: 'observed' | 'missing') => ({
      value,
      state,
      period: '2026-12-01',
      source: 'ENTSO-E',
    });
    const zone = {
      code: 'DE-LU',
      label: 'Germany–Luxembourg',
      countries: ['DE', 'LU'],
      price: cell(90, 'observed'),
      demand: cell(55.123, 'observed'),
      generation: cell(50, 'observed'),
      renewableShare: cell(40, 'observed'),
      fuelMix: [],
    };
    const board = {
      day: '2026-12-01',
      latestDay: null,
      fetchedAt: '2026-12-02T05:00:00Z',
      mode: 'stored-zones' as const,
      zones: [zone],
      countries: [],
      borders: [],
      warnings: [],
    };
    const luxembourg = country('LU', 'Luxembourg', 'North');
    const snapshot = { ...snapshotOf([luxembourg]), marketBoard: board };
    expect(demandText(snapshot, 'LU', false)).toBe(
      'ENTSO-E · Shared zone DE-LU · 55.12 GW mean. ENTSO-E gives no separate national total.',
    );
    expect(tileOf(snapshot, luxembourg, 'demand', null).text).toBe('DE-LU');
    const hourly = { ...board, zones: [{ ...zone, demand: { ...zone.demand, hour: 14 } }] };
    expect(demandText({ ...snapshot, marketBoard: hourly }, 'LU')).toBe(
      'ENTSO-E · Shared zone DE-LU · 55.12 GW in the 14:00 UTC hour. ENTSO-E gives no separate national total.',
    );
  });
});

describe('atlas arrangement', () => {
  it('places countries missing from the grid table in row 9 or below, nine to a row', () => {
    const codes = ['DE', ...Array.from({ length: 10 }, (_, at) => `Q${at}`)];
    const places = gridPositions(codes);
    expect(places.get('DE')).toEqual([5, 4]);
    expect(places.get('Q0')).toEqual([1, 9]);
    expect(places.get('Q8')).toEqual([9, 9]);
    expect(places.get('Q9')).toEqual([1, 10]);
  });

  it('ranks countries with a value first, highest first and then by name, the others by name', () => {
    const snapshot = snapshotOf([
      country('FR', 'France', 'North', [demand(10)]),
      country('AT', 'Austria', 'North'),
      country('BE', 'Belgium', 'North', [demand(10)]),
      country('DE', 'Germany', 'North', [demand(30)]),
    ]);
    const tiles = snapshot.countries.map((entry) => tileOf(snapshot, entry, 'demand', null));
    expect(rankedTiles(tiles).map((tile) => tile.country.code)).toEqual(['DE', 'BE', 'FR', 'AT']);
    expect(tilePlaces(tiles, 'ranked').get('AT')).toEqual([4, 1]);
  });
});

describe('weekly sparklines', () => {
  it('draws reported runs as lines, a day standing alone as a dot, and a flat week at the middle', () => {
    expect(sparklineOf([1, 3, null, 2, null, 1, 1])).toEqual({
      lines: ['M2 12 L12 2', 'M52 12 L62 12'],
      dots: [[32, 7]],
    });
    expect(sparklineOf([4, 4, 4, 4, 4, 4, 4]).lines[0]).toMatch(/^M2 7 L12 7/);
  });
});

describe('reporting notes of the country preview', () => {
  const germany = (notes: string[]) => country('DE', 'Germany', 'North', [], { notes });
  it.each([
    [
      ['Electricity load coverage is incomplete for 2026-12-01.'],
      'This snapshot has no ENTSO-E national demand total.',
      ['ENTSO-E load coverage is incomplete for 2026-12-01. ENTSO-E gives no national demand total.'],
    ],
    [
      ['Germany is reported in DE-LU.', 'Luxembourg is reported in DE-LU.'],
      'This snapshot has no ENTSO-E national demand total.',
      ['ENTSO-E reports Germany and Luxembourg together in DE-LU. ENTSO-E gives no separate national totals.'],
    ],
    [['Germany is reported in DE-LU.'], 'ENTSO-E · Shared zone DE-LU. ENTSO-E gives no separate national total.', []],
    [['Prices from 2026-12-01.', 'Prices from 2026-12-01.'], '', ['Prices from 1 Dec 2026.']],
    [['Gas storage figures are estimated.'], '', []],
  ])('%j', (notes, demand, expected) => expect(reportingNotes(germany(notes), demand, true)).toEqual(expected));
});
