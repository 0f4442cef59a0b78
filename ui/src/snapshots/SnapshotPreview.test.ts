// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ListState, SnapshotAction } from '../energy/controller/snapshot-actions';
import { feed, mainFeeds, row } from './fixtures';
import type { SnapshotSelection } from './selection';
import { byText, flush, mount } from '../test-support/dom';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({ invoke, desktopMode: true }));
vi.mock('../device-settings/device-settings', () => ({
  useDeviceSettings: () => ({ settings: { enabledSources: { elexon: true, netzProjections: false } }, loadError: '' }),
}));

const { SnapshotPreview } = await import('./SnapshotPreview');

const today = '2026-03-10';
const open = row('open', { requestedDate: '2026-03-05', feeds: mainFeeds('2026-03-05') });
const other = row('other', {
  requestedDate: '2026-03-05',
  coverage: 'partial',
  feeds: [feed('prices', { reportedDate: '2026-03-05', status: 'partial' })],
});
const latest = row('latest', {
  boardDay: today,
  coverage: 'partial',
  feeds: [feed('electricity', { reportedDate: '2026-03-09' })],
});

function render(
  selection: SnapshotSelection,
  entries: SnapshotEntry[] = [open, other, latest],
  listing: ListState = 'listed',
) {
  const onAction = vi.fn(async (_action: SnapshotAction) => true);
  const onSelect = vi.fn();
  const host = mount(
    createElement(SnapshotPreview, {
      selection,
      entries,
      listing,
      activeId: open.id,
      activeReadings: [],
      busy: false,
      canOpenDuringCapture: false,
      readOnly: false,
      error: '',
      progress: '',
      notice: '',
      onAction,
      onSelect,
      today,
    }),
  );
  return { host, onAction, onSelect };
}

afterEach(() => {
  document.body.innerHTML = '';
  invoke.mockReset();
});

describe('snapshot preview', () => {
  it('calls the built-in example what it is, never a saved snapshot', () => {
    const builtIn = row('bundled', { bundled: true, boardDay: '2026-12-01', capturedAt: '2026-12-02T17:00:00Z' });
    const { host } = render({ kind: 'snapshot', id: builtIn.id }, [builtIn, open]);
    expect(host.querySelector('.snapshot-meta')?.textContent).toBe('Built-in example');
    expect(host.querySelector('dt')?.textContent).toBe('Captured');
    expect(host.textContent).not.toMatch(/Saved/);
  });

  it.each([
    [
      '2026-03-04',
      'Damaged, so it cannot be opened. Delete it and request the day again.',
      'Request the day again',
      { kind: 'request', date: '2026-03-04' },
    ],
    [
      null,
      'Damaged, so it cannot be opened. Delete it and request the latest data.',
      'Request the latest data',
      { kind: 'latest' },
    ],
  ])(
    'says once that the capture of %s cannot be read, and offers what helps',
    async (requestedDate, sentence, again, action) => {
      const reason = 'eexTrades.0.settlement: Invalid option: expected one of "Cash"|"Physical"';
      const damaged = row('damaged', {
        requestedDate,
        coverage: 'none',
        feeds: ['storage', 'lng', 'electricity', 'prices', 'generationWeek'].map((key) =>
          feed(key, {
            status: 'none',
            reportedCoverage: 'none',
            outcome: 'error',
            detail: `Cannot read this snapshot. ${reason}`,
          }),
        ),
      });
      const { host, onAction } = render({ kind: 'snapshot', id: damaged.id }, [open, damaged]);
      const text = host.textContent!;
      expect(text.split(sentence)).toHaveLength(2);
      expect(text.split(reason)).toHaveLength(2);
      expect(host.querySelector('details.snapshot-unreadable-reason')?.textContent).toBe(`Technical reason${reason}`);
      expect(text).not.toMatch(/Source error|Cannot read this snapshot|Saved snapshot/);
      const buttons = [...host.querySelectorAll('button')].map((button) => button.textContent);
      expect(buttons).toEqual([again, 'Delete snapshot']);
      await act(async () => byText(host, 'button', again).click());
      expect(onAction).toHaveBeenCalledWith(action);
    },
  );

  it('says in its day which saved revision is damaged', () => {
    const damaged = row('damaged', {
      requestedDate: '2026-03-05',
      coverage: 'none',
      feeds: ['storage', 'lng', 'electricity', 'prices', 'generationWeek'].map((key) =>
        feed(key, {
          status: 'none',
          reportedCoverage: 'none',
          outcome: 'error',
          detail: 'Cannot read this snapshot. countries: Required',
        }),
      ),
    });
    const { host } = render({ kind: 'day', date: '2026-03-05' }, [open, damaged]);
    expect([...host.querySelectorAll('.snapshot-unreadable')].map((line) => line.textContent)).toEqual([
      'Saved 10 Mar 2026 · 08:00 UTC: Damaged, so it cannot be opened. Delete it and request the day again.',
    ]);
  });

  it('shows a capture with its properties and refreshes one source of its day', async () => {
    const { host, onAction } = render({ kind: 'snapshot', id: other.id });
    expect(host.textContent).toContain('Saved snapshot');
    expect(host.textContent).toContain('Requested day coverage');
    expect(host.textContent).toContain('2 saved revisions for 5 Mar 2026.');
    const elexon = byText(host, 'button', 'Refresh Elexon for 5 Mar 2026') as HTMLButtonElement;
    expect(elexon.disabled).toBe(false);
    const solar = byText(host, 'button', 'Refresh Day-ahead prices for 5 Mar 2026') as HTMLButtonElement;
    act(() => solar.click());
    await flush();
    expect(onAction).toHaveBeenCalledWith({
      kind: 'refreshSource',
      date: '2026-03-05',
      source: 'prices',
      id: other.id,
    });
  });

  it('lists a source the capture never asked on one line, without repeating that nothing was saved', () => {
    const unasked = row('unasked', {
      requestedDate: '2026-03-05',
      feeds: [
        ...mainFeeds('2026-03-05'),
        feed('elia', { status: 'none', attempted: false, detail: 'No readings saved.' }),
      ],
    });
    const { host } = render({ kind: 'snapshot', id: unasked.id }, [open, unasked]);
    const lines = [...host.querySelectorAll('.source-line')].filter((line) =>
      ['Elia', 'Elexon'].some((name) => line.querySelector('.source-name')?.textContent?.startsWith(name)),
    );
    expect(lines.map((line) => line.textContent)).toEqual([
      'Elia Not loaded Refresh Elia for 5 Mar 2026',
      'Elexon Not loaded Refresh Elexon for 5 Mar 2026',
    ]);
  });

  it('refuses to delete the capture in use', () => {
    const { host, onAction } = render({ kind: 'snapshot', id: open.id });
    expect(host.querySelector('.snapshot-meta')?.textContent).toBe('Saved snapshot In use');
    expect((byText(host, 'button', 'Delete snapshot') as HTMLButtonElement).disabled).toBe(true);
    expect(onAction).not.toHaveBeenCalled();
  });

  it('says when a capture is gone', () => {
    expect(render({ kind: 'snapshot', id: 'disk-item-energy-capture-gone' }).host.textContent).toBe(
      'This snapshot is unavailable.',
    );
  });

  // A day or capture chosen before the list arrives is neither gone nor without captures.
  it.each([
    [{ kind: 'day', date: '2026-03-01' }, '1 Mar 2026Loading snapshots…'],
    [{ kind: 'snapshot', id: open.id }, 'Loading snapshots…'],
  ] as const)('waits for the list for %o', (selection, text) => {
    expect(render(selection, [], 'loading').host.textContent).toBe(text);
  });

  it('offers to request a day without captures', async () => {
    const { host, onAction } = render({ kind: 'day', date: '2026-03-01' });
    expect(host.textContent).toContain('No snapshot was saved for this date.');
    act(() => byText(host, 'button', 'Request data').click());
    await flush();
    expect(onAction).toHaveBeenCalledWith({ kind: 'request', date: '2026-03-01' });
    act(() => byText(host, 'button', 'Refresh Gas storage for 1 Mar 2026').click());
    await flush();
    expect(onAction).toHaveBeenLastCalledWith({ kind: 'refreshSource', date: '2026-03-01', source: 'storage' });
  });

  it('lists a day’s sources and related captures', () => {
    const { host } = render({ kind: 'day', date: '2026-03-05' });
    expect(host.textContent).toContain('Data for this day');
    expect(host.textContent).toContain('Day-ahead prices Full');
    expect(byText(host, 'button', 'Refresh day')).toBeTruthy();
    expect(host.querySelectorAll('button[aria-label="Show snapshot details"]')).toHaveLength(2);
  });

  it('selects the latest complete electricity day, and shows a failure as it came', async () => {
    invoke.mockResolvedValueOnce('2026-03-08');
    const { host, onSelect } = render({ kind: 'day', date: today });
    act(() => byText(host, 'button', 'Show latest complete electricity day').click());
    await flush();
    expect(invoke).toHaveBeenCalledWith('latest_complete_electricity_day');
    expect(onSelect).toHaveBeenCalledWith({ kind: 'day', date: '2026-03-08' });
    invoke.mockRejectedValueOnce('Electricity data is not published yet.');
    act(() => byText(host, 'button', 'Show latest complete electricity day').click());
    await flush();
    expect(host.querySelector('[role="alert"]')!.textContent).toBe('Electricity data is not published yet.');
  });

  it('acts on several checked captures', async () => {
    const { host, onAction } = render({ kind: 'checked', ids: [other.id, latest.id] });
    expect(host.querySelector('h2')!.textContent).toBe('2 snapshots selected');
    act(() => byText(host, 'button', 'Refresh selected').click());
    await flush();
    expect(onAction).toHaveBeenCalledWith({ kind: 'refreshSelected', ids: [other.id, latest.id] });
  });

  it('words a week, another reported day and a source error', () => {
    const weekly = row('weekly', {
      requestedDate: '2026-03-08',
      feeds: [
        feed('generationWeek', {
          reportedDate: '2026-03-08',
          detail: 'Seven-day window',
          week: {
            start: '2026-03-02',
            end: '2026-03-08',
            latestReadingDay: '2026-03-06',
            observedDays: 5,
            countriesWithTotal: 1,
          },
        }),
        feed('storage', { outcome: 'otherDay', status: 'none', reportedDate: '2026-03-07' }),
        feed('prices', { outcome: 'error', status: 'partial' }),
      ],
    });
    const { host } = render({ kind: 'snapshot', id: weekly.id }, [weekly]);
    expect(host.textContent).toContain('2 Mar 2026 – 8 Mar 2026 · UTC');
    expect(host.textContent).toContain('5 of 7 days reported · 1 national weekly total');
    expect(host.textContent).toContain('Latest daily reading 6 Mar 2026');
    expect(host.textContent).toContain('Gas day 7 Mar 2026. No readings saved.');
    expect(host.textContent).toContain('Day-ahead prices Partial · Source error');
    expect(host.querySelector('details summary')!.textContent).toBe('Source details');
  });
});
