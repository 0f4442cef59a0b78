// @vitest-environment jsdom
// Stored captures that cannot be read: found when the list arrives, and listed and drawn as such.
import { createElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import { SnapshotController } from '../energy/controller/snapshot-controller';
import { checkStoredCaptures } from '../energy/unreadable-captures';
import { feed, mainFeeds, row } from './fixtures';
import { SnapshotsCanvas, type SnapshotControls } from './SnapshotPanes';
import { flush, giveListsHeight, mount } from '../test-support/dom';

giveListsHeight();

const trade = (settlement: string) => ({
  isin: 'DE000A0A0AA1',
  productCode: 'F1BM',
  product: 'German Power Base Month',
  tenor: 'Month',
  deliveryStart: '2026-04-01',
  settlement,
  commodity: 'Power',
  tradeTime: '2026-03-02T10:00:00Z',
  price: 81.2,
  unit: 'EUR/MWh',
});

const capture = (settlement: string) => ({
  capturedAt: '2026-03-02T12:00:00Z',
  eexTrades: [trade(settlement)],
  countries: [{ code: 'DK', name: 'Denmark', region: 'Nordics', metrics: [], notes: [] }],
  sources: [],
});

const good = row('good', { requestedDate: '2026-03-02', feeds: mainFeeds('2026-03-02') });
const bad = row('bad', { requestedDate: '2026-03-03', feeds: mainFeeds('2026-03-03') });
// The back end lists a capture it cannot read itself in this form.
const broken = row('broken', {
  requestedDate: '2026-03-04',
  coverage: 'none',
  feeds: ['storage', 'lng', 'electricity', 'prices', 'generationWeek'].map((key) =>
    feed(key, {
      status: 'none',
      reportedCoverage: 'none',
      outcome: 'error',
      detail: 'Cannot read this snapshot. missing field `countries` at line 1 column 40',
    }),
  ),
});

async function listed(): Promise<{ entries: SnapshotEntry[]; reads: string[] }> {
  const reads: string[] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    if (command === 'list_energy_snapshots') return [good, bad, broken];
    if (command !== 'read_cited_energy_snapshot') throw `No fake for ${command}`;
    expect(args.project).toBe('p');
    reads.push(String(args.id));
    return capture(args.id === bad.id ? 'Financial' : 'Cash');
  });
  const controller = new SnapshotController({
    invoke,
    reloadLibrary: async () => {},
    now: () => Date.parse('2026-03-10T08:00:00Z'),
    desktop: true,
    builtIn: () => null,
    startList: () => null,
  });
  controller.setInputs({
    visible: false,
    projectId: 'p',
    activeId: '',
    navigation: 0,
    onOpen: () => {},
    onLatest: () => {},
    onRevision: () => {},
    onDelete: () => {},
  });
  await controller.reload();
  await flush();
  return { entries: controller.state.entries, reads };
}

function render(entries: SnapshotEntry[]): HTMLElement {
  const controls: SnapshotControls = {
    entries,
    listing: 'listed',
    pending: false,
    error: '',
    notice: '',
    progress: '',
    capture: null,
    act: async () => true,
  };
  return mount(
    createElement(SnapshotsCanvas, {
      controls,
      desktop: true,
      activeId: good.id,
      selection: null,
      onSelect: () => {},
      query: '',
      initialDate: '2026-03-10',
    }),
  );
}

const rowOf = (host: HTMLElement, label: string) =>
  [...host.querySelectorAll<HTMLElement>('.snapshot-row')].find((element) => element.textContent?.includes(label))!;
const cellOf = (host: HTMLElement, day: string) => host.querySelector<HTMLButtonElement>(`button[data-day="${day}"]`)!;

describe('stored captures that cannot be read', () => {
  it('are found and marked before anyone opens them, with the reason as a detail', async () => {
    const { entries, reads } = await listed();
    expect(reads).toEqual([good.id, bad.id, broken.id]);
    const host = render(entries);

    const badRow = rowOf(host, '3 Mar 2026');
    expect(badRow.querySelector('.snapshot-row-flag')?.textContent).toBe('Unreadable');
    const sentence = badRow.querySelector<HTMLElement>('.snapshot-row-reason')!;
    expect(sentence.textContent).toBe('Damaged, so it cannot be opened. Delete it and request the day again.');
    expect(sentence.title).toContain('eexTrades.0.settlement');
    expect(sentence.textContent).not.toContain('eexTrades');

    const brokenRow = rowOf(host, '4 Mar 2026');
    expect(brokenRow.querySelector('.snapshot-row-flag')?.textContent).toBe('Unreadable');
    expect(brokenRow.querySelector<HTMLElement>('.snapshot-row-reason')!.title).toContain('missing field `countries`');

    expect(rowOf(host, '2 Mar 2026').querySelector('.snapshot-row-flag')?.textContent ?? '').toBe('In use');
  });

  it.each([
    ['2026-03-03', 'a capture the page refused'],
    ['2026-03-04', 'a capture the back end refused'],
  ])('draw the day of %s as an error (%s), not as partial', async (day) => {
    const { entries } = await listed();
    const host = render(entries);
    const cell = cellOf(host, day);
    expect(cell.querySelector('.error-dot')).not.toBeNull();
    expect(cell.querySelector('.coverage-mark')?.getAttribute('data-mark')).toBe('none');
    expect(cell.getAttribute('aria-label')).toContain('Source error');
    expect(cellOf(host, '2026-03-02').querySelector('.error-dot')).toBeNull();
  });

  it("are checked for the calendar's month before older captures", async () => {
    const dayMs = 86_400_000;
    const days = Array.from({ length: 60 }, (_, back) =>
      new Date(Date.parse('2026-03-10') - back * dayMs).toISOString().slice(0, 10),
    );
    const entries = days.map((day) => row(`month-${day}`, { requestedDate: day, feeds: mainFeeds(day) }));
    const reads: string[] = [];
    const answers: (() => void)[] = [];
    const invoke = async (_command: string, args: Record<string, unknown> = {}) => {
      reads.push(String(args.id));
      await new Promise<void>((answer) => answers.push(answer));
      return capture('Cash');
    };
    const ids = entries.map((entry) => entry.id);
    void checkStoredCaptures(invoke, 'p', ids);
    const controls: SnapshotControls = {
      entries,
      listing: 'listed',
      pending: false,
      error: '',
      notice: '',
      progress: '',
      capture: null,
      act: async () => true,
    };
    mount(
      createElement(SnapshotsCanvas, {
        controls,
        desktop: true,
        activeId: '',
        selection: null,
        onSelect: () => {},
        query: '',
        initialDate: '2026-01-20',
      }),
    );
    for (let read = 0; read < entries.length; read++) {
      await flush();
      answers.shift()?.();
    }
    await flush();
    const january = entries.filter((entry) => entry.requestedDate!.startsWith('2026-01')).map((entry) => entry.id);
    // The newest capture's read was under way when the calendar showed January.
    expect(reads.slice(1, 1 + january.length)).toEqual(january);
    expect([...reads].sort()).toEqual([...ids].sort());
  });
});
