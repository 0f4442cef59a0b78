// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { byText, flush, mount } from '../test-support/dom';

const invoke = vi.fn();
vi.mock('../bridge/bridge', () => ({ invoke, desktopMode: true }));

const { citationButton, maxReadingsText, metricWords, parseCitations } = await import('./citations');
const { findCitedReading } = await import('./cited-lookup');
const { CitedReadings } = await import('./CitedReadings');

afterEach(() => {
  document.body.innerHTML = '';
  invoke.mockReset();
});

const entry = { captureId: 'cap-1', place: 'AT', metric: 'storageFill', source: 'storage', day: '2026-12-01' };
const html = (list: unknown, start = '<!DOCTYPE html>\n') =>
  `${start}<!-- Ampora-Sources: ["cap-1"] -->\n<!-- ampora-readings: ${JSON.stringify(list)} -->\n<p>Body</p>`;

describe('citation comments', () => {
  it.each([
    ['an HTML deliverable', html([entry]), 1],
    ['without a doctype', html([entry], ''), 1],
    ['a script', `// AMPORA-SOURCES: ["cap-1"]\n// Ampora-Readings: ${JSON.stringify([entry])}\nroot.append('x');`, 1],
    ['comments not at the start', `<p>x</p>${html([entry], '')}`, 0],
    ['a capture outside the sources', html([entry, { ...entry, captureId: 'other' }]), 1],
    ['a repeated entry', html([entry, entry]), 1],
    ['an entry without a day', html([entry, { ...entry, day: '1 Dec' }]), 0],
    ['513 entries', html(Array.from({ length: 513 }, (_, day) => ({ ...entry, place: `P${day}` }))), 0],
    ['512 entries', html(Array.from({ length: 512 }, (_, day) => ({ ...entry, place: `P${day}` }))), 512],
    ['a list that is not JSON', html('x').replace('"x"', '[oops'), 0],
    ['a readings comment over 160,000 characters', html([{ ...entry, note: 'x'.repeat(maxReadingsText) }]), 0],
  ])('%s', (_, body, count) => {
    expect(parseCitations(body, ['cap-1'])).toHaveLength(count);
  });

  it("labels citations by their history field, else by the metric's words", () => {
    expect(citationButton(entry)).toBe('Open AT · Gas storage fill · 2026-12-01 · Gas storage');
    expect(citationButton({ ...entry, metric: 'price', source: 'marketBoard', place: 'DE-LU' })).toBe(
      'Open DE-LU · Day-ahead price · 2026-12-01 · Market board',
    );
    expect(metricWords('solar_outputMw-peak')).toBe('Solar output mw peak');
  });
});

const snapshot = {
  capturedAt: '2026-12-02T09:30:00Z',
  countries: [
    {
      code: 'AT',
      name: 'Austria',
      region: 'Central-West',
      metrics: [{ key: 'storageFill', label: 'Gas storage fill', value: 78.42, unit: '%', source: 'storage' }],
      notes: ['Gas storage figures are provisional.'],
    },
  ],
  sources: [
    {
      key: 'storage',
      name: 'GIE AGSI+',
      date: '2026-12-01',
      url: 'https://agsi.example/at',
      sample: false,
      attribution: '',
    },
  ],
  feedResults: [{ key: 'storage', status: 'available', detail: 'All countries reported.' }],
};

describe('finding a cited reading', () => {
  it('finds a country metric of the cited day only', async () => {
    const { parseSnapshot } = await import('../energy/schema');
    const capture = parseSnapshot(snapshot);
    expect(findCitedReading(capture, entry)).toMatchObject({
      value: 78.42,
      period: '2026-12-01 · Gas day',
      note: 'All countries reported. Gas storage figures are provisional.',
    });
    expect(findCitedReading(capture, { ...entry, day: '2026-11-30' })).toBeNull();
  });
});

describe('the source readings list', () => {
  it('opens a reading from its capture, goes back, and reports one it cannot find', async () => {
    invoke.mockResolvedValue(snapshot);
    const host = mount(
      createElement(CitedReadings, {
        html: html([entry, { ...entry, day: '2026-11-30' }]),
        sources: ['cap-1'],
        project: 'p',
      }),
    );
    expect(host.querySelector('summary')?.textContent).toBe('Source readings (2)');
    act(() => byText(host, 'button', 'Open AT · Gas storage fill · 2026-12-01 · Gas storage').click());
    expect(host.textContent).toContain('Opening saved reading…');
    await flush();
    await flush();
    expect(invoke).toHaveBeenCalledWith('read_cited_energy_snapshot', { project: 'p', id: 'cap-1' });
    const opened = host.querySelector('[aria-label="Cited reading"]')!;
    expect(opened.textContent).toContain('AT · Gas storage fill78.42 %2026-12-01 · Gas day · GIE AGSI+');
    expect(opened.textContent).toContain('Saved 2 Dec 2026 · 09:30 UTC');
    expect(byText(host, 'a', 'Source data').getAttribute('href')).toBe('https://agsi.example/at');
    act(() => byText(host, 'button', 'Back to citations').click());
    act(() => byText(host, 'button', 'Open AT · Gas storage fill · 2026-11-30 · Gas storage').click());
    await flush();
    await flush();
    expect(host.querySelector('[role="alert"]')?.textContent).toBe(
      'Could not find this reading in the cited snapshot.',
    );
  });
});
