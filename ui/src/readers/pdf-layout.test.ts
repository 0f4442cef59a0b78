import { describe, expect, it } from 'vitest';
import { clampPage, pixelDensity, recognitionScale, slotAt, storedPage, typedPage } from './pdf-layout';

describe('the page to open at', () => {
  it.each([
    ['40', 12, 12],
    ['0', 12, 1],
    ['abc', 12, 1],
    ['-3', 12, 1],
    ['2.5', 12, 1],
    [null, 12, 1],
    ['7', 12, 7],
  ])('stored %s of %i pages opens page %i', (stored, count, page) => {
    expect(clampPage(storedPage(stored), count)).toBe(page);
  });

  it.each([
    ['5', 5],
    ['99', 12],
    ['0', null],
    ['x', null],
    ['', null],
  ])('typed "%s" goes to %s', (text, page) => {
    expect(typedPage(text, 12)).toBe(page);
  });
});

describe('pixelDensity', () => {
  it.each([
    [800, 1000, 1, 1],
    [800, 1000, 3, 2],
    [800, 1000, undefined, 1],
    [800, 1000, 0, 1],
    [2000, 3000, 2, Math.sqrt(8_000_000 / 6_000_000)],
    [10_000, 100, 2, 1.6384],
  ])('%i × %i at ratio %s', (width, height, ratio, density) => {
    expect(pixelDensity(width, height, ratio)).toBeCloseTo(density, 6);
  });
});

describe('recognitionScale', () => {
  it.each([
    [612, 792, 2.5],
    [2000, 1000, 1.5],
    [1500, 1500, Math.sqrt(6_000_000 / 2_250_000)],
  ])('%i × %i', (width, height, scale) => {
    expect(recognitionScale(width, height)).toBeCloseTo(scale, 6);
  });
});

describe('slotAt', () => {
  const tops = [0, 100, 200, 300];
  it.each([
    [-5, 0],
    [0, 0],
    [99, 0],
    [100, 1],
    [250, 2],
    [1000, 3],
  ])('y %i is in slot %i', (y, slot) => {
    expect(slotAt(tops, y)).toBe(slot);
  });
});
