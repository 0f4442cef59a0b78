import { describe, expect, it } from 'vitest';
import { climateNormalDay, formatReading, formatValue, loadCoverageNote } from './formats';

describe('energy formats', () => {
  it.each([
    [0, '0'],
    [0.004, '0.004'],
    [0.0041234, '0.0041'],
    [-0.0067891, '-0.0068'],
    [12.345, '12.35'],
    [12, '12'],
    [1234567.891, '1234567.89'],
  ])('shows the value %s as %s', (value, text) => {
    expect(formatValue(value)).toBe(text);
  });

  it('shows a metric reading with at most one decimal', () => {
    expect(formatReading(54.36)).toBe('54.4');
    expect(formatReading(54)).toBe('54');
  });

  it.each([
    [undefined, 'demand', 'Load coverage unknown'],
    [null, 'renewablesShare', 'Load coverage unknown'],
    [1, 'demand', null],
    [0.836, 'demand', '84% of load zones have a complete day'],
    [0.5, 'price', null],
  ])('notes load coverage %s of %s', (coverage, metric, note) => {
    expect(loadCoverageNote({ loadCoverage: coverage }, metric)).toBe(note);
  });

  it('shows a climate normal as its month over the baseline', () => {
    expect(climateNormalDay('2020-12-31')).toBe('December · 1991–2020');
  });
});
