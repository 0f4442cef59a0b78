import { describe, expect, it } from 'vitest';
import { ageText, elapsedText, nextAgeCheckMs } from './capture-texts';

const saved = '2026-12-01T00:00:00Z';
const at = (ms: number) => Date.parse(saved) + ms;
const hour = 3_600_000;

describe('snapshot age', () => {
  it.each([
    [5 * hour + 1, 'Saved 5 h ago', hour - 1 + 1],
    [5 * hour, 'Saved 5 h ago', 1],
    [hour, 'Saved 1 h ago', 4 * hour + 1],
    [47 * hour + 59 * 60_000, 'Saved 47 h ago', 60_000 + 1],
    [49 * hour, 'Saved 2 days ago', hour + 1],
    [-hour, 'Saved 0 h ago', 6 * hour + 1],
    [10_000 * hour, 'Saved 416 days ago', hour + 1],
  ])('%d ms old reads %j and is checked again in %d ms', (age, text, next) => {
    expect(ageText(saved, at(age))).toBe(text);
    expect(nextAgeCheckMs(saved, at(age))).toBe(next);
  });

  it('caps the wait at what a timer can hold', () => {
    expect(nextAgeCheckMs(saved, at(-100 * 24 * hour))).toBe(2_147_483_647);
  });

  it.each([
    [0, '0:00'],
    [59_999, '0:59'],
    [61_000, '1:01'],
    [3_725_000, '62:05'],
  ])('%d ms elapsed reads %s', (ms, text) => {
    expect(elapsedText(ms)).toBe(text);
  });
});
