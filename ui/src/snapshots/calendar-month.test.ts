import { describe, expect, it } from 'vitest';
import { addMonths, monthGrid, monthTitle, moveFocus, tabStop } from './calendar-month';

const every = () => true;
const notWeekends = (day: string) => ![0, 6].includes(new Date(`${day}T00:00:00Z`).getUTCDay());

describe('calendar month', () => {
  it('lays a month out in Monday-to-Sunday weeks', () => {
    const weeks = monthGrid('2026-02');
    expect(weeks).toHaveLength(5);
    expect(weeks[0][0]).toBeNull();
    expect(weeks[0][6]).toBe('2026-02-01');
    expect(weeks[4]).toEqual([
      '2026-02-23',
      '2026-02-24',
      '2026-02-25',
      '2026-02-26',
      '2026-02-27',
      '2026-02-28',
      null,
    ]);
    expect(monthTitle('2026-02')).toBe('February 2026');
  });

  it.each([
    ['2026-01-31', 1, '2026-02-28'],
    ['2024-01-31', 1, '2024-02-29'],
    ['2026-03-15', -3, '2025-12-15'],
    ['2026-01-31', 12, '2027-01-31'],
  ])('%s plus %i months is %s', (day, count, result) => {
    expect(addMonths(day, count)).toBe(result);
  });

  it.each([
    ['2026-01-31', 'PageDown', false, every, '2026-02-28'],
    ['2026-01-31', 'PageDown', false, (day: string) => day <= '2026-02-20', '2026-02-20'],
    ['2026-01-15', 'PageDown', true, every, '2027-01-15'],
    ['2026-03-31', 'PageUp', false, every, '2026-02-28'],
    ['2026-03-06', 'ArrowRight', false, notWeekends, '2026-03-09'],
    ['2026-03-31', 'ArrowRight', false, every, null],
    ['2026-03-03', 'ArrowUp', false, every, null],
    ['2026-03-10', 'ArrowDown', false, every, '2026-03-17'],
    ['2026-03-11', 'Home', false, notWeekends, '2026-03-09'],
    ['2026-03-11', 'End', false, every, '2026-03-15'],
    ['2026-03-11', 'Enter', false, every, null],
  ])('from %s, %s (shift %s)', (from, key, shift, available, to) => {
    expect(moveFocus(from, key, shift, available)).toBe(to);
  });

  it('puts the cursor, else the first offered day, in the tab order', () => {
    expect(tabStop('2026-03', '2026-03-10', every)).toBe('2026-03-10');
    expect(tabStop('2026-03', '2026-03-07', notWeekends)).toBe('2026-03-02');
    expect(tabStop('2026-03', '2026-02-10', every)).toBe('2026-03-01');
    expect(tabStop('2026-03', '2026-03-10', () => false)).toBeNull();
  });
});
