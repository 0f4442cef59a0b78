import { describe, expect, it } from 'vitest';
import { parseReportingDay } from './reporting-day';

describe('reporting day parser', () => {
  it.each([
    ['2026-01-31', '2026-01-31'],
    [' 31012026 ', '2026-01-31'],
    ['31/01/2026', '2026-01-31'],
    ['31-01-2026', null],
    ['30/02/2026', null],
    ['31/012026', null],
    ['2026-1-31', null],
    ['31 Jan 2026', '2026-01-31'],
    ['2 dec 2026', '2026-12-02'],
    ['30 Feb 2026', null],
    ['31 Janu 2026', null],
    ['', null],
  ])('%j gives %j', (text, day) => {
    expect(parseReportingDay(text)).toBe(day);
  });
});
