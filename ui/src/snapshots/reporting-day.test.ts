import { describe, expect, it } from 'vitest';
import { addDays, checkJumpDay, parseReportingDay, reportingDayMessage } from '../energy/reporting-day';

describe('reporting day parser', () => {
  it.each([
    ['2026-01-31', '2026-01-31'],
    ['  2026-01-31 ', '2026-01-31'],
    ['31/01/2026', '2026-01-31'],
    ['31012026', '2026-01-31'],
    ['29/02/2024', '2024-02-29'],
    ['31-01-2026', null],
    ['30/02/2026', null],
    ['2026-02-30', null],
    ['31/01-2026', null],
    ['2026-1-31', null],
    ['', null],
  ])('%j gives %j', (text, day) => {
    expect(parseReportingDay(text)).toBe(day);
  });

  it.each([
    ['31/01/2026', { day: '2026-01-31' }],
    ['2026-03-10', { day: '2026-03-10' }],
    ['2026-03-11', { message: reportingDayMessage }],
    ['31-01-2026', { message: reportingDayMessage }],
    ['30/02/2026', { message: reportingDayMessage }],
  ])('jumping to %j', (text, outcome) => {
    expect(checkJumpDay(text, '2026-03-10')).toEqual(outcome);
  });

  it('moves across month and year ends', () => {
    expect(addDays('2025-12-31', 1)).toBe('2026-01-01');
    expect(addDays('2026-03-01', -1)).toBe('2026-02-28');
  });
});
