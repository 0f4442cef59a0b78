// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { byText, flush, mount } from '../test-support/dom';
import { formatDay } from '../lib/dates';

const invoke = vi.fn();
vi.mock('../bridge/bridge', () => ({ invoke, desktopMode: true }));

const { HourlyReadingsCard } = await import('./HourlyReadingsCard');
const { ReadingHistory } = await import('./ReadingHistory');
const { countryFields, zoneFields } = await import('./history-fields');
const { flat, hourlyDay, withHour, zone } = await import('./hourly-fixtures');
const { hourlyCache } = await import('./hourly-cache');
const { utcToday, addDays } = await import('../energy/reporting-day');

afterEach(() => {
  document.body.innerHTML = '';
  invoke.mockReset();
  hourlyCache.clear();
});

const press = (element: Element, key: string) =>
  act(() => element.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));

describe('the hourly readings card', () => {
  it('draws the day of a zone, without a bar where a reported group misses the hour', async () => {
    const day = addDays(utcToday(), -3);
    const at = zone(['AT'], flat(6000), { priceEur: flat(90) });
    at.generationMw.gas = withHour(flat(1000), 4, null);
    invoke.mockResolvedValue(hourlyDay(day, { AT: at }));
    const host = mount(
      createElement(HourlyReadingsCard, { day, selection: { kind: 'zone', id: 'AT' }, subject: 'Austria' }),
    );
    expect(host.textContent).toContain('Loading hourly readings…');
    await flush();
    expect(invoke).toHaveBeenCalledWith('energy_hourly_day', { day, refresh: false });
    expect(host.textContent).toContain(`UTC day ${formatDay(day)}`);
    expect(host.textContent).toContain(
      'Generation: 23 of 24 UTC hours reported. Last 23:00 UTC hour 1.5 GW. Day-ahead price: 24 of 24 UTC hours reported.',
    );
    expect(host.querySelectorAll('.hourly-stack > g')).toHaveLength(23);
    expect(host.textContent).toContain('Morvane · Updated');
    expect(byText(host, 'summary', 'Show generation by fuel group')).toBeTruthy();
  });

  it('says so when the day holds nothing for the place, and shows a failure as it came', async () => {
    const day = addDays(utcToday(), -4);
    invoke.mockResolvedValueOnce(hourlyDay(day, { AT: zone(['AT'], flat(6000)) }));
    const host = mount(
      createElement(HourlyReadingsCard, { day, selection: { kind: 'zone', id: 'FR' }, subject: 'France' }),
    );
    await flush();
    expect(host.textContent).toContain('No hourly readings for France on this day.');
    invoke.mockRejectedValueOnce('The data proxy is unreachable.');
    act(() => byText(host, 'button', 'Refresh hours').click());
    expect(host.textContent).toContain('Refreshing hours…');
    await flush();
    expect(invoke).toHaveBeenLastCalledWith('energy_hourly_day', { day, refresh: true });
    expect(host.querySelector('[role="alert"]')?.textContent).toBe(
      'Could not load hourly readings. The data proxy is unreachable.',
    );
  });

  it('says beside the button when refreshing stored hours fails, keeping them shown', async () => {
    const day = addDays(utcToday(), -5);
    invoke.mockResolvedValueOnce(hourlyDay(day, { AT: zone(['AT'], flat(6000)) }));
    const host = mount(
      createElement(HourlyReadingsCard, { day, selection: { kind: 'zone', id: 'AT' }, subject: 'Austria' }),
    );
    await flush();
    let answer!: (reason: unknown) => void;
    invoke.mockReturnValueOnce(new Promise((_, fail) => (answer = fail)));
    act(() => byText(host, 'button', 'Refresh hours').click());
    const button = host.querySelector<HTMLButtonElement>('.hourly-footer button')!;
    expect([button.textContent, button.disabled, button.getAttribute('aria-busy')]).toEqual([
      'Refreshing hours…',
      true,
      'true',
    ]);
    await act(async () => answer('The provider could not be reached.'));
    expect(host.querySelector('.hourly-footer [role="alert"]')?.textContent).toBe(
      'Could not refresh the hours. The provider could not be reached. The stored hours are shown.',
    );
    expect(host.querySelectorAll('[role="alert"]')).toHaveLength(1);
    expect(host.querySelectorAll('.hourly-stack > g').length).toBeGreaterThan(0);
  });

  it('asks nothing for a day that has not started', () => {
    const host = mount(
      createElement(HourlyReadingsCard, {
        day: addDays(utcToday(), 1),
        selection: { kind: 'zone', id: 'AT' },
        subject: 'Austria',
      }),
    );
    expect(host.textContent).toContain('This UTC day has not started. No hourly readings exist yet.');
    expect(host.textContent).not.toContain('Refresh hours');
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('the reading history', () => {
  it('requests a period, shows the days and steps the trend with the keys', async () => {
    const today = utcToday();
    invoke.mockImplementation(async (command: string, args: Record<string, unknown>) => {
      if (command === 'saved_reading_history') return { slices: [], skipped: 0 };
      const days = [String(args.from), String(args.to)];
      return {
        sample: false,
        zone: { code: 'AT' },
        day: { date: days[1] },
        dailyAverages: [{ date: days[0], avgPrice: 81.5, hours: 24 }],
      };
    });
    const host = mount(
      createElement(ReadingHistory, {
        scope: 'zone',
        place: 'AT',
        name: 'Austria',
        fields: zoneFields,
        day: today,
        current: null,
        initialKey: 'price',
      }),
    );
    expect(host.querySelector('summary')?.textContent).toBe('Reading history Austria');
    const from = host.querySelector<HTMLInputElement>('input[aria-label="From"]')!;
    expect(from.value).toBe(formatDay(addDays(today, -6)));
    act(() => byText(host, 'button', '30 days').click());
    expect(from.value).toBe(formatDay(addDays(today, -29)));
    act(() => byText(host, 'button', 'Request history').click());
    await flush();
    await flush();
    expect(host.textContent).toContain('1 of 30 days have readings.');
    const slider = host.querySelector('[role="slider"]')!;
    expect(slider.getAttribute('aria-valuetext')).toBe(`${formatDay(today)}, No reading, Missing`);
    press(slider, 'Home');
    expect(slider.getAttribute('aria-valuetext')).toBe(`${formatDay(addDays(today, -29))}, 81.5 €/MWh, Reported`);
    expect(host.querySelector('.history-readout')?.textContent).toBe(
      `${formatDay(addDays(today, -29))} · 81.5 €/MWh · Reported · ENTSO-E · day-ahead price`,
    );
    const rows = host.querySelectorAll('.history-table tbody tr');
    expect(rows[0].querySelector('th')?.textContent).toBe(formatDay(today));
    expect(host.querySelector('.history-table thead')?.textContent).toBe('Market day€/MWhReport');
  });

  it('compares gas storage fill with five prior years', async () => {
    const today = utcToday();
    invoke.mockImplementation(async (command: string, args: Record<string, unknown>) => {
      if (command === 'saved_reading_history') return { slices: [], skipped: 0 };
      const from = String(args.from);
      return { sample: false, code: 'AT', points: [{ date: from, status: 'C', full: Number(from.slice(2, 4)) }] };
    });
    const host = mount(
      createElement(ReadingHistory, {
        scope: 'country',
        place: 'AT',
        name: 'Austria',
        fields: countryFields,
        day: today,
        current: null,
        initialKey: 'storageFill',
      }),
    );
    act(() => byText(host, 'button', '7 days').click());
    act(() => byText(host, 'button', 'Request history').click());
    await flush();
    await flush();
    expect(host.querySelector('figcaption')?.textContent).toContain('% of working gas capacity');
    act(() => byText(host, 'button', 'Compare five prior years').click());
    expect(host.textContent).toContain('Loading earlier gas days…');
    for (let round = 0; round < 12; round += 1) await flush();
    expect(host.textContent).toContain(
      'Five prior years · confirmed readings only. Each range uses the same gas day in each year.',
    );
    expect(byText(host, 'button', 'Refresh five-year comparison')).toBeTruthy();
    expect(host.querySelector('.history-table thead')?.textContent).toBe('Gas day%ReportPrior range / mean (%)');
    const year = Number(today.slice(2, 4));
    expect(host.querySelector('.history-table tbody tr:last-child td:last-child')?.textContent).toBe(
      `${year - 5}–${year - 1} / ${year - 3}5/5 matching years`,
    );
  });
});
