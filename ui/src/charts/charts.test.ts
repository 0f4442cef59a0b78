// @vitest-environment jsdom
// Every chart says what its values measure and, where it draws several series, which is which.
import { act, createElement, type ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { ForwardCurve } from '../futures/ForwardCurve';
import { baseline, trades } from '../futures/fixtures';
import { IntervalProfile } from '../inventory/site/IntervalProfile';
import { HourlyChart } from '../readings/HourlyChart';
import { mount } from '../test-support/dom';

const hours = (value: number) => Array.from({ length: 24 }, (_, hour) => value + hour);
const hourly = createElement(HourlyChart, {
  subject: 'Austria',
  day: '2026-12-01',
  lines: [{ label: 'Load', values: hours(6), colour: '#fff' }],
  stack: [
    { label: 'Wind', values: hours(1), colour: '#0af' },
    { label: 'Solar', values: hours(2), colour: '#fa0' },
  ],
  prices: [{ label: 'Day-ahead price', values: hours(90), colour: '#f0f', dashed: true }],
  byType: [],
  route: 'ENTSO-E',
  updatedAt: null,
  loading: false,
  error: '',
  future: false,
  available: true,
  onRefresh: () => undefined,
});

const texts = (host: HTMLElement, selector: string) =>
  [...host.querySelectorAll(selector)].map((element) => element.textContent);

afterEach(() => {
  document.body.innerHTML = '';
});

describe('the charts’ axes and legends', () => {
  const cases: [string, ReactElement, string[], string[]][] = [
    ['hourly readings', hourly, ['GW', '€/MWh'], ['Load', 'Wind', 'Solar', 'Day-ahead price · €/MWh']],
    [
      'forward curve',
      createElement(ForwardCurve, { trades, market: 'TTF Natural Gas' }),
      ['EUR/MWh'],
      ['Curve', 'Implied step', 'Day contracts', 'Month contracts'],
    ],
    [
      'forward curve with a comparison day',
      createElement(ForwardCurve, { trades, market: 'TTF Natural Gas', baseline }),
      ['EUR/MWh'],
      ['Curve', 'Implied step', 'Curve on 29 Oct 2026', 'Day contracts', 'Month contracts'],
    ],
    [
      'interval profile',
      createElement(IntervalProfile, { name: 'Wind', values: [5, null, 7, 9], interval: 360 }),
      ['MW'],
      [],
    ],
  ];
  it.each(cases)('the %s names its unit on the value axis and lists its series', (_, chart, units, legend) => {
    const host = mount(chart);
    expect(texts(host, '.chart-axis-unit')).toEqual(units);
    expect(texts(host, '.chart-legend li')).toEqual(legend);
  });

  it('the forward curve’s legend drops the contract tenors when the contracts are hidden', () => {
    const host = mount(createElement(ForwardCurve, { trades, market: 'TTF Natural Gas' }));
    act(() => host.querySelector<HTMLInputElement>('.forward-controls input[type=checkbox]')!.click());
    expect(texts(host, '.chart-legend li')).toEqual(['Curve', 'Implied step']);
  });
});
