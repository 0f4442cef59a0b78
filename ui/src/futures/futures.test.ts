import { describe, expect, it } from 'vitest';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { EexTrade } from '../energy/schema';
import { defaultAxisMode, priceScale, timeDomain, timeScale, timeTicks } from './axes';
import { baselineDays, changeSince, tradingDay } from './baselines';
import {
  contractLabel,
  dayStart,
  defaultMarket,
  isoWeek,
  marketOf,
  marketsOf,
  plottedContracts,
  type Tenor,
} from './contracts';
import { curveNotes } from './notes';
import { formatChange, formatPrice } from './numbers';
import { flagged, stepCurve } from './step-curve';

let serial = 0;
function trade(
  product: string,
  tenor: string,
  deliveryStart: string,
  price: number,
  fields: Partial<EexTrade> = {},
): EexTrade {
  serial += 1;
  return {
    isin: `DE000A${String(serial).padStart(5, '0')}1`,
    productCode: 'P',
    product,
    tenor,
    deliveryStart,
    settlement: 'Cash',
    commodity: 'Power',
    tradeTime: '2026-10-30T15:00:00Z',
    price,
    unit: 'EUR/MWh',
    ...fields,
  };
}

describe('futures markets', () => {
  it.each([
    ['EEX TTF Natural Gas Month Future', 'TTF Natural Gas'],
    ['EEX German Power Peak Weekend Future', 'German Power Peak'],
    ['EEX German Power Base year', 'German Power Base'],
    ['Dutch Power Weekly', 'Dutch Power Weekly'],
  ])('%s trades in the market %s', (product, market) => {
    expect(marketOf(product)).toBe(market);
  });

  it('lists markets in text order with TTF first choice', () => {
    const markets = marketsOf([
      trade('EEX Zeta Power Day', 'Day', '2026-11-02', 1),
      trade('EEX TTF Natural Gas Day', 'Day', '2026-11-02', 1),
      trade('EEX Alpha Power Day', 'Day', '2026-11-02', 1),
    ]);
    expect(markets).toEqual(['Alpha Power', 'TTF Natural Gas', 'Zeta Power']);
    expect(defaultMarket(markets)).toBe('TTF Natural Gas');
    expect(defaultMarket(['Zeta', 'Alpha'])).toBe('Zeta');
  });

  it.each<[Tenor, string, string]>([
    ['day', '2026-11-11', 'Wed 11 Nov 2026'],
    ['weekend', '2026-11-14', 'Weekend 14 Nov 2026'],
    ['week', '2026-12-28', 'Week 53 2026'],
    ['week', '2027-01-04', 'Week 1 2027'],
    ['week', '2024-12-30', 'Week 1 2025'],
    ['month', '2027-01-01', 'Jan 2027'],
    ['quarter', '2027-07-01', 'Q3 2027'],
    ['season', '2027-04-01', 'Summer 2027'],
    ['season', '2099-10-01', 'Winter 2099/00'],
    ['year', '2028-01-01', 'Cal 2028'],
  ])('labels a %s from %s as %s', (tenor, start, label) => {
    expect(contractLabel(tenor, dayStart(start))).toBe(label);
  });

  it.each([
    ['2021-01-03', 53, 2020],
    ['2021-01-04', 1, 2021],
    ['2026-12-31', 53, 2026],
    ['2027-01-01', 53, 2026],
    ['2019-12-30', 1, 2020],
  ])('puts %s in ISO week %i of %i', (day, week, year) => {
    expect(isoWeek(dayStart(day))).toEqual({ week, year });
  });

  it('plots only the usual unit and known tenors', () => {
    const plotted = plottedContracts([
      trade('EEX X Month', 'Month', '2026-11-01', 50),
      trade('EEX X Month', 'Month', '2026-12-01', 51),
      trade('EEX X Month', 'Month', '2027-01-01', 5, { unit: 'EUR/therm' }),
      trade('EEX X BoM', 'Balance', '2026-11-01', 49),
    ]);
    expect(plotted.unit).toBe('EUR/MWh');
    expect(plotted.contracts.map((contract) => contract.label)).toEqual(['Nov 2026', 'Dec 2026']);
    expect(plotted.omitted).toBe(2);
  });
});

describe('the step curve', () => {
  it('prices the rest of a month around a traded day', () => {
    const { contracts } = plottedContracts([
      trade('EEX X Month', 'Month', '2026-11-01', 50),
      trade('EEX X Day', 'Day', '2026-11-11', 80),
    ]);
    const curve = stepCurve('X', contracts);
    expect(curve.steps.map((step) => [step.start, step.end, step.implied])).toEqual([
      [dayStart('2026-11-01'), dayStart('2026-11-11'), true],
      [dayStart('2026-11-11'), dayStart('2026-11-12'), false],
      [dayStart('2026-11-12'), dayStart('2026-12-01'), true],
    ]);
    expect(formatPrice(curve.steps[0].price)).toBe('48.966');
    expect(curve.steps[0].price.toFixed(2)).toBe('48.97');
    expect(curve.steps[1].price).toBe(80);
    expect(curve.steps[0].less.map((contract) => contract.label)).toEqual(['Wed 11 Nov 2026']);
    expect(curve.checks.size).toBe(0);
  });

  it('spreads a Peak week over its weekdays only', () => {
    const { contracts } = plottedContracts([
      trade('EEX German Power Peak Week', 'Week', '2026-11-09', 100),
      trade('EEX German Power Peak Day', 'Day', '2026-11-09', 120),
      trade('EEX German Power Peak Weekend', 'Weekend', '2026-11-14', 40),
    ]);
    const curve = stepCurve('German Power Peak', contracts);
    // Monday at 120 leaves four weekdays at (100 × 5 − 120) ÷ 4 = 95; the weekend weighs nothing.
    const rest = curve.steps.find((step) => step.source.tenor === 'week')!;
    expect(rest.price).toBe(95);
    expect(rest.implied).toBe(true);
    expect(curve.steps.some((step) => step.source.tenor === 'weekend')).toBe(false);
    expect(stepCurve('German Power Base', contracts).steps.find((step) => step.source.tenor === 'weekend')?.price).toBe(
      40,
    );
  });

  it.each([
    [31, false],
    [31.3, false],
    [31.5, true],
    [30.6, true],
  ])('checks a quarter at %s against its three months (flagged: %s)', (quarterPrice, isFlagged) => {
    const { contracts } = plottedContracts([
      trade('EEX X Quarter', 'Quarter', '2027-01-01', quarterPrice),
      trade('EEX X Month', 'Month', '2027-01-01', 30),
      trade('EEX X Month', 'Month', '2027-02-01', 31),
      trade('EEX X Month', 'Month', '2027-03-01', 32),
    ]);
    const curve = stepCurve('X', contracts);
    const quarter = contracts.find((contract) => contract.tenor === 'quarter')!;
    const check = curve.checks.get(quarter)!;
    // Weighted by days: (30 × 31 + 31 × 28 + 32 × 31) ÷ 90.
    expect(check.implied).toBeCloseTo((30 * 31 + 31 * 28 + 32 * 31) / 90, 9);
    expect(flagged(quarter, check)).toBe(isFlagged);
    expect(curve.steps.every((step) => step.source.tenor === 'month')).toBe(true);
    const notes = curveNotes(curve, contracts, null, 0);
    expect(
      notes.some((note) =>
        note.startsWith('1 contract differs from the shorter contracts inside it by more than 1%: Q1 2027 '),
      ),
    ).toBe(isFlagged);
  });
});

describe('comparisons', () => {
  function entry(
    id: string,
    capturedAt: string,
    day: string | null,
    fields: Partial<SnapshotEntry> = {},
  ): SnapshotEntry {
    return {
      id,
      capturedAt,
      requestedDate: null,
      archived: false,
      bundled: false,
      coverage: 'full',
      feeds: [
        {
          key: 'eex',
          status: 'full',
          outcome: day ? 'reported' : 'noData',
          reportedDate: day,
          detail: '',
          attempted: true,
        },
      ],
      ...fields,
    };
  }

  it('keeps the newest capture of each earlier reported day, newest day first', () => {
    const days = baselineDays(
      [
        entry('a', '2026-11-27T17:00:00Z', '2026-11-27'),
        entry('b', '2026-11-27T19:00:00Z', '2026-11-27'),
        entry('c', '2026-11-26T17:00:00Z', '2026-11-26'),
        entry('d', '2026-11-25T17:00:00Z', '2026-11-25', { archived: true }),
        entry('e', '2026-11-24T17:00:00Z', '2026-11-24', { bundled: true }),
        entry('f', '2026-11-23T17:00:00Z', null),
        entry('g', '2026-11-30T17:00:00Z', '2026-11-30'),
      ],
      '2026-11-30',
    );
    expect(days.map((day) => [day.day, day.id])).toEqual([
      ['2026-11-27', 'b'],
      ['2026-11-26', 'c'],
    ]);
  });

  it('takes the trading day from the EEX feed, else the first trade', () => {
    const trades = [trade('EEX X Day', 'Day', '2026-11-02', 1)];
    expect(
      tradingDay({
        eexTrades: trades,
        feedResults: [{ key: 'eex', status: 'available', detail: '', reportedDate: '2026-10-29' }],
      }),
    ).toBe('2026-10-29');
    expect(tradingDay({ eexTrades: trades })).toBe('2026-10-30');
    expect(tradingDay({})).toBeNull();
  });

  it('changes only between trades of one ISIN and unit', () => {
    const now = trade('EEX X Day', 'Day', '2026-11-02', 52.5);
    const baseline = { day: '2026-10-29', capturedAt: '', trades: [{ ...now, price: 50 }] };
    expect(changeSince(now, baseline)).toBe(2.5);
    expect(changeSince(now, { ...baseline, trades: [{ ...now, unit: 'EUR/therm' }] })).toBeNull();
    expect(changeSince(now, null)).toBeNull();
  });

  it.each([
    [2.5, '+2.50'],
    [-0.004, '0.00'],
    [-1.234, '−1.23'],
    [0, '0.00'],
  ])('writes the change %s as %s', (value, text) => {
    expect(formatChange(value)).toBe(text);
  });
});

describe('axes', () => {
  const { contracts } = plottedContracts([
    trade('EEX X Day', 'Day', '2026-11-02', 80),
    trade('EEX X Month', 'Month', '2026-12-01', 50),
    trade('EEX X Year', 'Year', '2027-01-01', 45),
  ]);

  it('starts at the first trade day and keeps ticks apart', () => {
    expect(defaultAxisMode(contracts)).toBe('front');
    expect(defaultAxisMode(contracts.slice(1))).toBe('calendar');
    const domain = timeDomain(contracts);
    expect(domain).toEqual([dayStart('2026-10-30'), dayStart('2028-01-01')]);
    for (const mode of ['front', 'calendar'] as const) {
      const ticks = timeTicks(timeScale(mode, domain, [46, 626]));
      expect(ticks.length).toBeGreaterThan(2);
      ticks.slice(1).forEach((tick, index) => expect(tick.x - ticks[index].x).toBeGreaterThanOrEqual(46));
      expect(ticks.map((tick) => tick.label)).toContain('2027');
    }
  });

  it('pads the price axis', () => {
    const { scale } = priceScale([50, 50], [214, 18]);
    const [low, high] = scale.domain();
    expect(low).toBeLessThanOrEqual(49.5);
    expect(high).toBeGreaterThanOrEqual(50.5);
  });
});

describe('reading the curve', () => {
  const { contracts } = plottedContracts([
    trade('EEX X Month', 'Month', '2026-11-01', 50),
    trade('EEX X Day', 'Day', '2026-11-11', 80),
  ]);
  const steps = stepCurve('X', contracts).steps;

  it('moves between steps and wraps around', async () => {
    const { nextStep, stepPeriod, stepSource } = await import('./curve-model');
    expect(nextStep(steps, null, 1)).toBe(steps[0]);
    expect(nextStep(steps, dayStart('2026-11-11'), 1)).toBe(steps[2]);
    expect(nextStep(steps, dayStart('2026-11-30'), 1)).toBe(steps[0]);
    expect(nextStep(steps, dayStart('2026-11-01'), -1)).toBe(steps[2]);
    expect(stepPeriod(steps[0])).toBe('1 Nov 2026 – 10 Nov 2026');
    expect(stepPeriod(steps[1])).toBe('11 Nov 2026');
    expect(stepSource(steps[2])).toBe('Implied · Nov 2026 less Wed 11 Nov 2026');
    expect(stepSource(steps[1])).toBe('Traded · Wed 11 Nov 2026');
  });
});
