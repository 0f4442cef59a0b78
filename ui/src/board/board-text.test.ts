import { describe, expect, it } from 'vitest';
import type { BoardCell } from '../energy/schema';
import { borderLabelText, boardNumber, cellText, flowSense, flowText, periodText, zoneLabelText } from './board-text';

const cell = (value: number | null, fields: Partial<BoardCell> = {}): BoardCell => ({
  value,
  state: 'observed',
  period: '2026-12-01',
  source: 'electricity',
  ...fields,
});

describe('board texts', () => {
  it.each([
    [-0.04, 'none', '0 GW', 'Net flow below 0.05 GW, no net direction'],
    [-1.3, 'backward', '1.3 GW', 'Net flow 1.30 GW towards AT'],
    [2.25, 'forward', '2.3 GW', 'Net flow 2.25 GW towards CH'],
  ])('a flow of %s GW', (flow, sense, text, label) => {
    expect(flowSense(flow)).toBe(sense);
    expect(flowText(flow)).toBe(text);
    expect(
      borderLabelText({ from: 'AT', to: 'CH', flow: cell(flow), spread: cell(null, { state: 'missing' }) }),
    ).toContain(label);
  });

  it('never shows a missing reading as zero', () => {
    expect(cellText(cell(null, { state: 'missing' }))).toBe('–');
    expect(cellText(cell(5, { state: 'error' }))).toBe('–');
    expect(flowText(null)).toBe('–');
    expect(
      zoneLabelText(
        {
          price: cell(null, { state: 'error' }),
          demand: cell(null, { state: 'missing' }),
          generation: cell(12.34),
          renewableShare: cell(41.6, { state: 'partial' }),
        },
        'AT',
        'Austria',
      ),
    ).toBe(
      'AT, Austria, market area. Price source error. Demand not reported. Generation 12.3 GW, 1 Dec 2026. Renewable share 42 percent (partial coverage), 1 Dec 2026',
    );
  });

  it('writes values, partial marks and periods', () => {
    expect([boardNumber(1234.5), boardNumber(99.94), boardNumber(-0.04)]).toEqual(['1,235', '99.9', '0.0']);
    expect(cellText(cell(50.25, { state: 'partial' }))).toBe('50.3*');
    expect(periodText(cell(1, { hour: 18 }))).toBe('1 Dec 2026 · 18:00 UTC hour. The UTC day is not complete');
    expect(periodText(cell(1, { period: '2026-11-30 · gas day' }))).toBe('Gas day 30 Nov 2026');
    expect(periodText(cell(1, { period: '2026-11-30/2026-12-01' }))).toBe('30 Nov 2026/1 Dec 2026');
  });
});
