import { describe, expect, it } from 'vitest';
import { britishNumber, fixedNumber } from './number-formats';

describe('britishNumber', () => {
  // The texts toLocaleString writes, whichever options came first and however often each set is used.
  const cases: [number, Intl.NumberFormatOptions][] = [
    [1234.56, { minimumFractionDigits: 1, maximumFractionDigits: 1 }],
    [1234.56, { minimumFractionDigits: 0, maximumFractionDigits: 0 }],
    [-0.04, { minimumFractionDigits: 1, maximumFractionDigits: 1 }],
    [1234.5678, { maximumFractionDigits: 3, useGrouping: false }],
    [0.004567, { maximumSignificantDigits: 2, useGrouping: false }],
    [12, { maximumFractionDigits: 2 }],
  ];

  it.each([...cases, ...cases])('writes %d with %o as toLocaleString does', (value, options) => {
    expect(britishNumber(value, options)).toBe(value.toLocaleString('en-GB', options));
  });

  it('keeps exactly the decimals asked for', () => {
    expect([fixedNumber(3, 1), fixedNumber(1234.56, 0), fixedNumber(-12.345, 2)]).toEqual(['3.0', '1,235', '-12.35']);
  });
});
