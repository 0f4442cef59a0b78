// @vitest-environment jsdom
import { createElement } from 'react';
import { describe, expect, it } from 'vitest';
import { mount } from '../test-support/dom';
import type { HistoryPoint } from './history-slice';
import { TrendChart } from './TrendChart';

const points: HistoryPoint[] = ['2026-12-01', '2026-12-02', '2026-12-03'].map((date, index) => ({
  date,
  value: 60 + index * 5,
  source: 'AGSI',
  status: 'Complete' as HistoryPoint['status'],
}));

describe('the reading history trend', () => {
  it('has a value axis with its unit, a day axis and, with the five-year band, a legend', () => {
    const texts = (host: HTMLElement, selector: string) =>
      [...host.querySelectorAll(`${selector} > span`)].map((part) => part.textContent);
    const plain = mount(createElement(TrendChart, { points, comparison: null, unit: '%', caption: 'Storage fill' }));
    expect(texts(plain, '.history-trend-y')).toEqual(['70 %', '60 %']);
    // The caption gives the range as ranges are read, low to high.
    expect(plain.querySelector('figcaption')!.textContent).toBe('Storage fill · 60 – 70');
    expect(texts(plain, '.history-trend-x')).toEqual(['1 Dec 2026', '2 Dec 2026', '3 Dec 2026']);
    expect(plain.querySelector('.chart-legend')).toBeNull();
    const band = points.map((point) => ({ date: point.date, count: 5, eligible: 5, min: 50, max: 80, mean: 65 }));
    const compared = mount(createElement(TrendChart, { points, comparison: band, unit: '%', caption: 'Storage fill' }));
    expect([...compared.querySelectorAll('.chart-legend li')].map((entry) => entry.textContent)).toEqual([
      'Reading',
      'Five-year range and mean',
    ]);
  });

  it.each([
    ['one day', [points[0]], ['60 %'], 'Storage fill · 60'],
    ['days of one value', points.map((point) => ({ ...point, value: 133.97 })), ['133.97 %'], 'Storage fill · 133.97'],
    ['no value', points.map((point) => ({ ...point, value: null })), [], 'Storage fill'],
  ])('says a range of %s once, mid-height', (_, shown, axis, text) => {
    const host = mount(
      createElement(TrendChart, { points: shown, comparison: null, unit: '%', caption: 'Storage fill' }),
    );
    expect([...host.querySelectorAll('.history-trend-y > span')].map((part) => part.textContent)).toEqual(axis);
    expect(host.querySelector('figcaption')!.textContent).toBe(text);
  });
});
