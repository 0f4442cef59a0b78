// @vitest-environment jsdom
import { act, createElement, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ListState, SnapshotAction } from '../energy/controller/snapshot-actions';
import { feed, mainFeeds, row } from './fixtures';
import type { SnapshotSelection } from './selection';
import { SnapshotsScreen } from './SnapshotsScreen';
import { byText, flush, giveListsHeight, mount } from '../test-support/dom';

giveListsHeight();

const today = '2026-03-10';

function render(
  entries: SnapshotEntry[],
  options: {
    initialDate?: string;
    query?: string;
    selection?: SnapshotSelection;
    onBulkAction?: (action: SnapshotAction) => Promise<boolean>;
    listing?: ListState;
  } = {},
) {
  const selections: (SnapshotSelection | null)[] = [];
  const control: {
    setEntries?: (next: SnapshotEntry[]) => void;
    setQuery?: (next: string) => void;
    setListing?: (next: ListState) => void;
  } = {};
  function Host() {
    const [selection, setSelection] = useState<SnapshotSelection | null>(options.selection ?? null);
    const [shownEntries, setEntries] = useState(entries);
    const [query, setQuery] = useState(options.query ?? '');
    const [listing, setListing] = useState<ListState>(options.listing ?? 'listed');
    control.setEntries = setEntries;
    control.setQuery = setQuery;
    control.setListing = setListing;
    return createElement(SnapshotsScreen, {
      entries: shownEntries,
      listing,
      activeId: entries[0]?.id ?? null,
      selection,
      onSelect: (next) => {
        selections.push(next);
        setSelection(next);
      },
      initialDate: options.initialDate,
      query,
      onBulkAction: options.onBulkAction,
      busy: false,
      error: '',
      progress: '',
      notice: '',
      today,
    });
  }
  return { host: mount(createElement(Host)), selections, control };
}

const cell = (host: HTMLElement, day: string) => host.querySelector<HTMLButtonElement>(`button[data-day="${day}"]`)!;

function setFilter(host: HTMLElement, value: string) {
  const select = host.querySelector<HTMLSelectElement>('select[aria-label="Snapshot filter"]')!;
  act(() => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

function key(target: HTMLElement, name: string) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  });
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('snapshots screen', () => {
  const full = row('full', { requestedDate: '2026-03-03', feeds: mainFeeds('2026-03-03') });
  const failing = row('fail', {
    requestedDate: '2026-03-04',
    coverage: 'partial',
    feeds: [feed('prices', { status: 'none', outcome: 'error' })],
  });
  const old = row('old', { requestedDate: '2026-03-02', archived: true, feeds: mainFeeds('2026-03-02') });

  it('marks days by coverage, archive and errors', () => {
    const { host } = render([full, failing, old]);
    expect(host.querySelector('h3')!.textContent).toBe('March 2026');
    expect(cell(host, '2026-03-03').getAttribute('aria-label')).toBe('3 Mar 2026 · Full');
    expect(cell(host, '2026-03-02').getAttribute('aria-label')).toBe('2 Mar 2026 · Archived');
    expect(cell(host, '2026-03-04').getAttribute('aria-label')).toBe('4 Mar 2026 · Not loaded · Source error');
    expect(cell(host, '2026-03-11').disabled).toBe(true);
    expect(byText(host, 'button', 'Next month').hasAttribute('disabled')).toBe(true);
  });

  it('hides an archived-only day under Loaded and shows it under Archived', () => {
    const { host } = render([full, old]);
    setFilter(host, 'loaded');
    expect(cell(host, '2026-03-02').disabled).toBe(true);
    expect(cell(host, '2026-03-03').disabled).toBe(false);
    setFilter(host, 'archived');
    expect(cell(host, '2026-03-02').disabled).toBe(false);
    expect(host.querySelector('section.snapshot-list h3')!.textContent).toBe('Archived snapshots 1');
  });

  it('keeps one day per month in the tab order and pages from 31 Jan to the nearest February day', () => {
    const { host } = render([], { initialDate: '2026-01-31' });
    expect(
      [...host.querySelectorAll<HTMLButtonElement>('button[data-day]')]
        .filter((b) => b.tabIndex === 0)
        .map((b) => b.dataset.day),
    ).toEqual(['2026-01-31']);
    key(cell(host, '2026-01-31'), 'PageDown');
    expect(host.querySelector('h3')!.textContent).toBe('February 2026');
    expect(document.activeElement).toBe(cell(host, '2026-02-28'));
  });

  it.each(['31-01-2026', '30/02/2026', '2026-03-11'])('refuses %j in "Go to date"', (text) => {
    const { host, selections } = render([full]);
    const input = host.querySelector<HTMLInputElement>('input[aria-label="Go to date"]')!;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    act(() => byText(host, 'button', 'Go to date').click());
    expect(host.textContent).toContain('Enter YYYY-MM-DD or DDMMYYYY through today.');
    expect(selections).toEqual([]);
  });

  it('jumps to a typed day under All', () => {
    const { host, selections } = render([full]);
    setFilter(host, 'errors');
    const input = host.querySelector<HTMLInputElement>('input[aria-label="Go to date"]')!;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, '31/01/2026');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    act(() => byText(host, 'button', 'Go to date').click());
    expect(selections.at(-1)).toEqual({ kind: 'day', date: '2026-01-31' });
    expect(host.querySelector<HTMLSelectElement>('select[aria-label="Snapshot filter"]')!.value).toBe('all');
    expect(host.querySelector('h3')!.textContent).toBe('January 2026');
  });

  it('keeps the painted rows few however long the list', () => {
    const many = Array.from({ length: 3650 }, (_, i) =>
      row(String(i), { requestedDate: `2016-01-01`, capturedAt: `2026-03-10T08:00:00Z` }),
    );
    const { host } = render(many);
    const painted = host.querySelectorAll('[role="listitem"]').length;
    expect(painted).toBeGreaterThan(0);
    expect(painted).toBeLessThan(40);
    const counts = [44 * 1000, 44 * 3000].map((top) => {
      act(() => {
        host.scrollTop = top;
        host.dispatchEvent(new Event('scroll'));
      });
      return host.querySelectorAll('[role="listitem"]').length;
    });
    expect(counts[0]).toBe(counts[1]);
    expect(counts[0]).toBeLessThan(40);
    expect(host.querySelector('section.snapshot-list h3')!.textContent).toBe('Stored snapshots 3650');
  });

  // Until the list arrives nothing is known of what is stored: no count, no empty list, no marked day.
  it.each([
    ['all', 'loading', 'Stored snapshots', 'Loading snapshots…'],
    ['missing', 'loading', 'Dates without data', 'Loading snapshots…'],
    ['all', 'failed', 'Stored snapshots', 'Snapshot list could not load.'],
  ] as const)('under "%s" says so while the list is %s', (filter, listing, heading, text) => {
    const { host, control } = render([], { listing });
    setFilter(host, filter);
    const list = host.querySelector('section.snapshot-list')!;
    expect(list.querySelector('h3')!.textContent!.trim()).toBe(heading);
    expect(list.querySelector('.empty')!.textContent).toBe(text);
    expect(list.querySelectorAll('[role="listitem"]')).toHaveLength(0);
    expect(cell(host, '2026-03-05').querySelector('.coverage-mark')).toBeNull();
    expect(cell(host, '2026-03-05').getAttribute('aria-label')).toBe('5 Mar 2026');
    act(() => {
      control.setEntries!([
        row('a', { requestedDate: '2026-03-05', feeds: mainFeeds('2026-03-05') }),
        row('b', { requestedDate: '2026-03-06' }),
      ]);
      control.setListing!('listed');
    });
    setFilter(host, 'all');
    expect(list.querySelector('h3')!.textContent).toBe('Stored snapshots 2');
    expect(list.querySelector('.empty')).toBeNull();
    expect(cell(host, '2026-03-05').querySelector('.coverage-mark')!.getAttribute('data-mark')).toBe('full');
  });

  it('lists the built-in example without counting it as stored', () => {
    const example = row('bundled', { bundled: true, boardDay: '2026-03-01', capturedAt: '2026-03-02T17:00:00Z' });
    const { host } = render([
      row('a', { requestedDate: '2026-03-05' }),
      row('b', { requestedDate: '2026-03-06' }),
      example,
    ]);
    expect(host.querySelectorAll('[role="listitem"]')).toHaveLength(3);
    expect(host.querySelector('section.snapshot-list h3')!.textContent).toBe('Stored snapshots 2');
  });

  it('requests the checked days without data', async () => {
    const onBulkAction = vi.fn(async () => true);
    const { host } = render([full], { onBulkAction });
    setFilter(host, 'missing');
    expect(host.querySelector('section.snapshot-list h3')!.textContent).toBe('Dates without data 9');
    act(() => host.querySelector<HTMLInputElement>('input[aria-label="Select 1 Mar 2026"]')!.click());
    act(() => host.querySelector<HTMLInputElement>('input[aria-label="Select 5 Mar 2026"]')!.click());
    act(() => byText(host, 'button', 'Request selected days').click());
    await flush();
    expect(onBulkAction).toHaveBeenCalledWith({ kind: 'requestSelected', dates: ['2026-03-01', '2026-03-05'] });
    expect(document.activeElement?.getAttribute('role')).toBe('status');
  });

  it('refreshes and archives checked captures, and hides bulk controls outside the desktop', async () => {
    const onBulkAction = vi.fn(async () => true);
    const other = row('other', { requestedDate: '2026-03-05', feeds: mainFeeds('2026-03-05') });
    const { host } = render([full, other], { onBulkAction });
    act(() => host.querySelector<HTMLInputElement>('input[aria-label="Select all listed snapshots"]')!.click());
    expect(host.textContent).toContain('2 selected');
    act(() => byText(host, 'button', 'Refresh selected').click());
    await flush();
    expect(onBulkAction).toHaveBeenLastCalledWith({ kind: 'refreshSelected', ids: [full.id, other.id] });
    expect((byText(host, 'button', 'Delete selected') as HTMLButtonElement).disabled).toBe(true);
    document.body.innerHTML = '';
    const plain = render([full, other]).host;
    expect(plain.querySelector('input[aria-label="Select all listed snapshots"]')).toBeNull();
  });

  it.each<[string, SnapshotSelection, string, string]>([
    ['an archived capture', { kind: 'snapshot', id: 'disk-item-energy-capture-old' }, 'archived', 'March 2026'],
    [
      'a live capture of another month',
      { kind: 'snapshot', id: 'disk-item-energy-capture-jan' },
      'all',
      'January 2026',
    ],
    ['checked archived captures', { kind: 'checked', ids: ['disk-item-energy-capture-old'] }, 'archived', 'March 2026'],
    ['an archived-only day', { kind: 'day', date: '2026-03-02' }, 'all', 'March 2026'],
  ])('follows %s with filter and month', (_name, selection, filter, month) => {
    const jan = row('jan', { requestedDate: '2026-01-20', feeds: mainFeeds('2026-01-20') });
    const { host } = render([full, old, jan], { selection });
    expect(host.querySelector<HTMLSelectElement>('select[aria-label="Snapshot filter"]')!.value).toBe(filter);
    expect(host.querySelector('h3')!.textContent).toBe(month);
  });

  it('drops a checked selection the new filter does not show', () => {
    const { host, selections } = render([full, failing], {
      selection: { kind: 'checked', ids: [full.id] },
      onBulkAction: vi.fn(async () => true),
    });
    setFilter(host, 'errors');
    expect(selections.at(-1)).toBeNull();
  });

  it('drops requested days that now have data, and a search that hides the selection', () => {
    const { host, selections, control } = render([full], { onBulkAction: vi.fn(async () => true) });
    setFilter(host, 'missing');
    act(() => host.querySelector<HTMLInputElement>('input[aria-label="Select 1 Mar 2026"]')!.click());
    act(() => host.querySelector<HTMLInputElement>('input[aria-label="Select 5 Mar 2026"]')!.click());
    const loaded = row('new', { requestedDate: '2026-03-01', feeds: mainFeeds('2026-03-01') });
    act(() => control.setEntries!([full, loaded]));
    expect(selections.at(-1)).toEqual({ kind: 'days', dates: ['2026-03-05'] });
    act(() =>
      control.setEntries!([
        full,
        loaded,
        row('other', { requestedDate: '2026-03-05', feeds: mainFeeds('2026-03-05') }),
      ]),
    );
    expect(selections.at(-1)).toBeNull();
    expect(document.activeElement?.getAttribute('role')).toBe('status');
  });

  it('clears a selected capture that a new search hides', () => {
    const { selections, control } = render([full, failing], { selection: { kind: 'snapshot', id: full.id } });
    act(() => control.setQuery!('4 mar'));
    expect(selections.at(-1)).toBeNull();
  });
});
