import { describe, expect, it, vi } from 'vitest';
import type { SnapshotEntry } from '../catalogue-rows';
import type { EnergyWorkspace } from '../schema';
import { isStale } from './capture-texts';
import { SnapshotController, type ControllerInputs } from './snapshot-controller';
import { markUnreadable } from '../unreadable-captures';
import { deferred } from '../../test-support/deferred';

const now = Date.parse('2026-12-02T18:00:00Z');
// The id the back end stores the built-in example under.
const builtInStoredId = 'disk-item-energy-capture-2026-12-02T17-00-18.182000000Z';

function workspace(captureId: string, feedStatus: 'available' | 'partial' = 'available'): EnergyWorkspace {
  return {
    projectId: 'p',
    captureId,
    countryItems: {},
    snapshot: {
      capturedAt: '2026-12-02T17:00:00Z',
      feedResults: [{ key: 'storage', status: feedStatus, detail: '' }],
      countries: [{ code: 'DK', name: 'Denmark', region: 'Nordics', metrics: [], notes: [] }],
      sources: [],
    },
  } as unknown as EnergyWorkspace;
}

function row(id: string, fields: Partial<SnapshotEntry> = {}): SnapshotEntry {
  return {
    id,
    capturedAt: '2026-12-01T10:00:00Z',
    requestedDate: null,
    archived: false,
    bundled: false,
    coverage: 'partial',
    feeds: [],
    ...fields,
  };
}

const fullDay = (date: string) =>
  row(`disk-item-energy-capture-${date}`, {
    requestedDate: date,
    coverage: 'full',
    feeds: ['storage', 'lng', 'electricity', 'prices', 'generationWeek'].map((key) => ({
      key,
      status: 'full' as const,
      outcome: 'reported' as const,
      reportedDate: date,
      detail: '',
      attempted: true,
    })),
  });

type Handler = (args: Record<string, unknown>) => unknown;

function setup(
  handlers: Record<string, Handler>,
  inputs: Partial<ControllerInputs> = {},
  clock = { now },
  startList: () => Promise<unknown> | null = () => null,
) {
  const calls: [string, Record<string, unknown>][] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    calls.push([command, args]);
    const handler = handlers[command];
    if (!handler) throw `No fake for ${command}`;
    return handler(args);
  });
  const controller = new SnapshotController({
    invoke,
    reloadLibrary: async () => {},
    now: () => clock.now,
    desktop: true,
    builtIn: () => null,
    startList,
  });
  const seen = { onOpen: vi.fn(), onLatest: vi.fn(), onRevision: vi.fn(), onDelete: vi.fn() };
  const current: ControllerInputs = { visible: false, projectId: 'p', activeId: '', navigation: 0, ...seen, ...inputs };
  controller.setInputs(current);
  const navigate = () => controller.setInputs({ ...current, navigation: ++current.navigation });
  return { controller, calls, seen, navigate, inputs: current };
}

describe('stale rule and the automatic refresh', () => {
  const saved = new Date(now - 18_000_000).toISOString();

  it.each([
    [saved, now, false],
    [saved, now + 1, true],
    ['not a time', now + 1e12, false],
  ])('%s at %d is stale: %s', (capturedAt, at, stale) => {
    expect(isStale(capturedAt, at)).toBe(stale);
  });

  it('refreshes once, 1 ms after five hours, never twice in a page life', async () => {
    const clock = { now };
    const { controller, calls } = setup(
      { refresh_energy_workspace: () => workspace('new'), list_energy_snapshots: () => [] },
      {},
      clock,
    );
    expect(controller.autoRefresh(saved)).toBe(false);
    expect(calls).toHaveLength(0);
    clock.now += 1;
    expect(controller.autoRefresh(saved)).toBe(true);
    await vi.waitFor(() => expect(controller.state.pending).toBe(false));
    expect(controller.autoRefresh(saved)).toBe(false);
    expect(calls.filter(([command]) => command === 'refresh_energy_workspace')).toHaveLength(1);
    expect(controller.state.notice).toBe('Saved the latest snapshot.');
  });
});

describe('requesting several days', () => {
  it('requests only the days without data, two at once, and counts the reused day', async () => {
    const waiting = new Map<string, ReturnType<typeof deferred<EnergyWorkspace>>>();
    let running = 0;
    let most = 0;
    const { controller, calls } = setup({
      list_energy_snapshots: () => [fullDay('2026-11-30')],
      request_energy_day: async (args) => {
        running++;
        most = Math.max(most, running);
        const reply = deferred<EnergyWorkspace>();
        waiting.set(args.date as string, reply);
        try {
          return await reply.promise;
        } finally {
          running--;
        }
      },
    });
    await controller.reload();
    const done = controller.act({
      kind: 'requestSelected',
      dates: ['2026-11-29', '2026-11-30', '2026-12-01', '2026-11-29'],
    });
    await vi.waitFor(() => expect(waiting.size).toBe(2));
    expect(controller.state.progress).toBe('Requesting 29 Nov 2026, 1 Dec 2026 · 0 of 2 finished');
    waiting.get('2026-11-29')!.resolve(workspace('a'));
    waiting.get('2026-12-01')!.resolve(workspace('b', 'partial'));
    expect(await done).toBe(true);
    expect(calls.filter(([command]) => command === 'request_energy_day').map(([, args]) => args.date)).toEqual([
      '2026-11-29',
      '2026-12-01',
    ]);
    expect(most).toBe(2);
    expect(controller.state.notice).toBe(
      'Saved 2 snapshots. Partial source coverage · 1 Dec 2026. Reused saved readings for 1 day.',
    );
    expect(controller.state).toMatchObject({ pending: false, progress: '', series: '' });
  });

  it('asks again for a selected day whose only capture the page cannot read, reusing nothing of it', async () => {
    const damaged = fullDay('2026-11-28');
    markUnreadable(damaged.id, 'countries: expected an array');
    const { controller, calls } = setup({
      list_energy_snapshots: () => [damaged],
      request_energy_day: () => workspace('fresh'),
    });
    await controller.reload();
    expect(await controller.act({ kind: 'requestSelected', dates: ['2026-11-28'] })).toBe(true);
    expect(calls.filter(([command]) => command === 'request_energy_day').map(([, args]) => args.date)).toEqual([
      '2026-11-28',
    ]);
    expect(controller.state.notice).toBe('Saved 1 snapshot.');
  });

  it('never runs more than two requests at once and orders failures by the plan', async () => {
    let running = 0;
    let most = 0;
    const { controller } = setup({
      list_energy_snapshots: () => [],
      request_energy_day: async (args) => {
        running++;
        most = Math.max(most, running);
        await new Promise((resolve) => setTimeout(resolve, args.date === '2026-11-01' ? 20 : 1));
        running--;
        if (args.date !== '2026-11-03') throw `No data for ${args.date as string}.`;
        return workspace('c');
      },
    });
    expect(
      await controller.act({
        kind: 'requestSelected',
        dates: ['2026-11-01', '2026-11-02', '2026-11-03', '2026-11-04'],
      }),
    ).toBe(false);
    expect(most).toBe(2);
    expect(controller.state.notice).toBe('Saved 1 snapshot. 3 requests need attention.');
    expect(controller.state.error).toBe(
      [
        '1 Nov 2026 · No data for 2026-11-01.',
        '2 Nov 2026 · No data for 2026-11-02.',
        '4 Nov 2026 · No data for 2026-11-04.',
      ].join('\n'),
    );
  });

  // The back end stores a day whose sources all failed and answers that it has no readings.
  const unreachable = (key: string) => ({
    key,
    status: 'none' as const,
    outcome: 'error' as const,
    detail: 'The provider could not be reached.',
    attempted: true,
  });
  const storedFailure = row('failed', {
    requestedDate: '2026-12-01',
    coverage: 'none',
    feeds: ['storage', 'lng', 'electricity', 'marketBoard'].map(unreachable),
  });
  it.each([
    [
      'its stored capture’s causes',
      [storedFailure],
      'The provider could not be reached (Gas storage, LNG terminals and Electricity). No readings for 1 Dec 2026.',
    ],
    ['no stored capture to explain it', [], 'No readings for 1 Dec 2026. The request details are in Snapshots.'],
  ])('says a day stored without readings once, with %s and the day as the page writes it', async (_, rows, error) => {
    for (const action of [
      { kind: 'request', date: '2026-12-01' },
      { kind: 'boardDay', date: '2026-12-01' },
    ] as const) {
      const { controller } = setup({
        list_energy_snapshots: () => rows,
        request_energy_day: () => Promise.reject('No readings for 2026-12-01. The request details are in Snapshots.'),
      });
      expect(await controller.act(action)).toBe(false);
      expect(controller.state.error).toBe(error);
    }
  });

  it.each([
    [[], 'Select at least one reporting day.'],
    [['2026-02-30'], 'Choose a valid UTC reporting day through today.'],
    [['31-01-2026'], 'Choose a valid UTC reporting day through today.'],
    [['2026-12-03'], 'Choose a valid UTC reporting day through today.'],
  ])('refuses %j before any request', async (dates, error) => {
    const { controller, calls } = setup({});
    expect(await controller.act({ kind: 'requestSelected', dates })).toBe(false);
    expect(controller.state.error).toBe(error);
    expect(calls).toHaveLength(0);
  });
});

describe('refreshing one source', () => {
  const feed = (fields: Record<string, unknown>) => ({
    key: 'lng',
    status: 'full',
    outcome: 'reported',
    detail: '',
    attempted: true,
    ...fields,
  });

  it.each([
    [[feed({})], true, 'Saved a new snapshot with updated LNG terminals readings.', ''],
    [[feed({ status: 'partial' })], true, 'Saved a new snapshot. LNG terminals reported partial coverage.', ''],
    [
      [feed({ outcome: 'otherDay', detail: 'The terminals reported 30 Nov 2026.' })],
      false,
      'Saved a new snapshot with the source result.',
      'The terminals reported 30 Nov 2026.',
    ],
    [
      [feed({ reportedCoverage: 'none' })],
      false,
      'Saved a new snapshot with the source result.',
      'LNG terminals supplied no readings for the requested day.',
    ],
    [
      [],
      false,
      'Saved a new snapshot with the source result.',
      'LNG terminals supplied no readings for the requested day.',
    ],
  ])('feeds %j: succeeds %s', async (feeds, succeeds, notice, error) => {
    const id = 'disk-item-energy-capture-2';
    const { controller, calls, seen } = setup({
      list_energy_snapshots: () => [
        row(id, { feeds: feeds as SnapshotEntry['feeds'] }),
        row('disk-item-energy-capture-1'),
      ],
      refresh_energy_source: () => row(id, { feeds: feeds as SnapshotEntry['feeds'] }),
    });
    expect(
      await controller.act({
        kind: 'refreshSource',
        date: '2026-12-01',
        source: 'lng',
        id: 'disk-item-energy-capture-1',
      }),
    ).toBe(succeeds);
    expect(calls[0]).toEqual([
      'refresh_energy_source',
      { date: '2026-12-01', source: 'lng', id: 'disk-item-energy-capture-1' },
    ]);
    expect(seen.onRevision).toHaveBeenCalledWith(id);
    expect(controller.state).toMatchObject({ notice, error });
    expect(controller.state.entries.map((entry) => entry.id)).toEqual([id, 'disk-item-energy-capture-1']);
  });
});

describe('ENTSO-E progress', () => {
  async function pendingDays(days: string[]) {
    const replies = days.map(() => deferred<EnergyWorkspace>());
    const { controller } = setup({
      list_energy_snapshots: () => [],
      request_energy_day: (args) => replies[days.indexOf(args.date as string)].promise,
    });
    const done = controller.act({ kind: 'requestSelected', dates: days });
    await vi.waitFor(() => expect(controller.state.capture).not.toBeNull());
    await vi.waitFor(() => expect(controller.state.progress).toContain(days.length > 1 ? ', ' : 'Requesting'));
    return { controller, finish: () => (replies.forEach((reply) => reply.resolve(workspace('x'))), done) };
  }

  it.each([
    [{ date: '2026-12-01', source: 'all', completed: 5, total: 9 }, 'ENTSO-E · 5/9 series checked'],
    [{ date: '2026-12-01', source: 'all', completed: 5, total: 0 }, ''],
    [{ date: '2026-12-01', source: 'lng', completed: 1, total: 9 }, ''],
    [{ date: '2026-12-01', source: 'all', completed: 1.5, total: 9 }, ''],
    [{ date: '2026-12-01', source: 'all', completed: '1', total: 9 }, ''],
    [{ date: '2026-12-01', source: 'all', completed: 10, total: 9 }, ''],
    [{ date: '2026-11-30', source: 'all', completed: 1, total: 9 }, ''],
    [{ date: null, source: 'all', completed: 1, total: 9 }, ''],
  ])('%j gives %j', async (payload, series) => {
    const { controller, finish } = await pendingDays(['2026-12-01']);
    controller.captureProgress(payload);
    expect(controller.state.series).toBe(series);
    await finish();
    expect(controller.state.series).toBe('');
  });

  it('names the day when two are pending', async () => {
    const { controller, finish } = await pendingDays(['2026-11-30', '2026-12-01']);
    controller.captureProgress({ date: '2026-12-01', source: 'all', completed: 3, total: 40 });
    controller.captureProgress({ date: '2026-11-30', source: 'all', completed: 40, total: 40 });
    expect(controller.state.series).toBe(
      'ENTSO-E 30 Nov 2026 · 40/40 series checked · ENTSO-E 1 Dec 2026 · 3/40 series checked',
    );
    await finish();
  });
});

describe('replies after a navigation', () => {
  it('opens nothing when the person moved on', async () => {
    const reply = deferred<EnergyWorkspace>();
    const { controller, seen, navigate } = setup({ open_energy_snapshot: () => reply.promise });
    const done = controller.act({ kind: 'open', id: 'disk-item-energy-capture-1' });
    navigate();
    reply.resolve(workspace('1'));
    expect(await done).toBe(true);
    expect(seen.onOpen).not.toHaveBeenCalled();
  });

  it('keeps a latest capture out of view and says where to find it', async () => {
    const reply = deferred<EnergyWorkspace>();
    const { controller, seen, navigate } = setup({
      refresh_energy_workspace: () => reply.promise,
      list_energy_snapshots: () => [],
    });
    const done = controller.act({ kind: 'latest' });
    navigate();
    reply.resolve(workspace('new', 'partial'));
    expect(await done).toBe(true);
    expect(seen.onLatest).not.toHaveBeenCalled();
    expect(controller.state.notice).toBe(
      'Saved a partial snapshot. Open Snapshots for the source results. Open it from Snapshots.',
    );
  });

  it('leads a partial latest capture with the causes its sources gave, each said once', async () => {
    const partial = workspace('new');
    const failed = (key: string, detail: string) => ({ key, status: 'unavailable', outcome: 'error', detail });
    partial.snapshot!.feedResults = [
      failed('storage', 'The provider could not be reached.'),
      { key: 'electricity', status: 'available', outcome: 'reported', detail: '' },
      failed('lng', 'The provider could not be reached.'),
      failed('eex', 'The provider timed out.'),
      failed('marketBoard', 'No electricity or price reporting day was available.'),
    ] as never;
    const { controller } = setup({ refresh_energy_workspace: () => partial, list_energy_snapshots: () => [] });
    expect(await controller.act({ kind: 'latest' })).toBe(true);
    expect(controller.state.notice).toBe(
      'The provider could not be reached (Gas storage and LNG terminals). The provider timed out (EEX futures). Saved a partial snapshot. Open Snapshots for the source results.',
    );
  });

  it('drops an older list reply behind a newer one', async () => {
    const replies = [deferred<SnapshotEntry[]>(), deferred<SnapshotEntry[]>()];
    let call = 0;
    const { controller } = setup({ list_energy_snapshots: () => replies[call++].promise });
    const older = controller.reload();
    const newer = controller.reload();
    replies[1].resolve([row('new')]);
    await newer;
    replies[0].resolve([row('old')]);
    await older;
    expect(controller.state.entries.map((entry) => entry.id)).toEqual(['new']);
  });

  it('asks for the list once when the screen is chosen, before it shows, and again at each later showing', async () => {
    const { controller, calls, inputs } = setup({ list_energy_snapshots: () => [row('a')] });
    const lists = () => calls.filter(([command]) => command === 'list_energy_snapshots');
    controller.screenChosen();
    controller.screenChosen();
    expect(lists()).toHaveLength(1);
    controller.setInputs({ ...inputs, visible: true });
    await vi.waitFor(() => expect(controller.state.listing).toBe('listed'));
    expect(lists()).toHaveLength(1);
    // Chosen while it shows: nothing more to ask.
    controller.screenChosen();
    expect(lists()).toHaveLength(1);
    controller.setInputs({ ...inputs, visible: false });
    controller.setInputs({ ...inputs, visible: true });
    expect(lists()).toHaveLength(2);
    controller.setInputs({ ...inputs, visible: false });
    controller.screenChosen();
    controller.setInputs({ ...inputs, visible: true });
    expect(lists()).toHaveLength(3);
  });

  it('takes the list the start asked for when the project opens; a showing asks again only once it arrived', async () => {
    const started = deferred<SnapshotEntry[]>();
    const startList = vi.fn(() => started.promise);
    const { controller, calls, inputs } = setup(
      { list_energy_snapshots: () => [row('fresh')] },
      { projectId: '' },
      { now },
      startList,
    );
    const lists = () => calls.filter(([command]) => command === 'list_energy_snapshots');
    const open = { ...inputs, projectId: 'p' };
    controller.setInputs(open);
    // Chosen and shown while the start's list is on its way: it is waited for, not asked again.
    controller.screenChosen();
    controller.setInputs({ ...open, visible: true });
    expect(lists()).toHaveLength(0);
    expect(controller.state.listing).toBe('loading');
    started.resolve([row('start')]);
    await vi.waitFor(() => expect(controller.state.listing).toBe('listed'));
    expect(controller.state.entries.map((entry) => entry.id)).toEqual(['start']);
    controller.setInputs({ ...open, visible: false });
    controller.setInputs({ ...open, visible: true });
    expect(lists()).toHaveLength(1);
    await vi.waitFor(() => expect(controller.state.entries.map((entry) => entry.id)).toEqual(['fresh']));
    expect(startList).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['moments after it', 300, 0],
    ['seconds later', 6_000, 1],
  ])('takes the start list that arrived before the screen, shown %s, as the list (%#)', async (_, after, asked) => {
    const clock = { now };
    const { controller, calls, inputs } = setup(
      { list_energy_snapshots: () => [row('fresh')] },
      { projectId: '' },
      clock,
      () => Promise.resolve([row('start')]),
    );
    const lists = () => calls.filter(([command]) => command === 'list_energy_snapshots');
    const open = { ...inputs, projectId: 'p' };
    controller.setInputs(open);
    await vi.waitFor(() => expect(controller.state.listing).toBe('listed'));
    clock.now += after;
    controller.screenChosen();
    controller.setInputs({ ...open, visible: true });
    expect(lists()).toHaveLength(asked);
    await vi.waitFor(() =>
      expect(controller.state.entries.map((entry) => entry.id)).toEqual([asked ? 'fresh' : 'start']),
    );
    // Every later showing asks again.
    controller.setInputs({ ...open, visible: false });
    controller.setInputs({ ...open, visible: true });
    expect(lists()).toHaveLength(asked + 1);
  });

  it('says a failed start list as any failed list, and the screen shown after it asks again', async () => {
    const { controller, calls, inputs } = setup(
      { list_energy_snapshots: () => [row('a')] },
      { projectId: '' },
      { now },
      () => Promise.reject('The catalogue could not be read.'),
    );
    controller.setInputs({ ...inputs, projectId: 'p' });
    await vi.waitFor(() => expect(controller.state.listing).toBe('failed'));
    expect(controller.state.error).toBe('The catalogue could not be read.');
    controller.setInputs({ ...inputs, projectId: 'p', visible: true });
    await vi.waitFor(() => expect(controller.state.listing).toBe('listed'));
    expect(calls.filter(([command]) => command === 'list_energy_snapshots')).toHaveLength(1);
  });

  it('asks for no list ahead before a project is open', () => {
    const { controller, calls } = setup({ list_energy_snapshots: () => [] }, { projectId: '' });
    controller.screenChosen();
    expect(calls).toHaveLength(0);
  });

  it('is loading until the first list arrives, and failed when that list failed', async () => {
    const replies = [deferred<SnapshotEntry[]>(), deferred<SnapshotEntry[]>(), deferred<SnapshotEntry[]>()];
    let call = 0;
    const { controller } = setup({ list_energy_snapshots: () => replies[call++].promise });
    expect(controller.state.listing).toBe('loading');
    const first = controller.reload();
    replies[0].reject('The catalogue could not be read.');
    await expect(first).rejects.toBe('The catalogue could not be read.');
    expect(controller.state.listing).toBe('failed');
    const second = controller.reload();
    replies[1].resolve([row('a')]);
    await second;
    expect(controller.state.listing).toBe('listed');
    // A later failure keeps the list that arrived.
    const third = controller.reload();
    replies[2].reject('Gone.');
    await expect(third).rejects.toBe('Gone.');
    expect(controller.state).toMatchObject({ listing: 'listed', entries: [row('a')] });
  });
});

describe('failures', () => {
  it.each([
    [
      true,
      'saved-1',
      'The data service did not answer.',
      'Could not get the latest data. The data service did not answer. The saved snapshot stays open.',
    ],
    [
      true,
      'saved-1',
      'No provider returned market data. Your saved snapshot is still open.',
      'Could not get the latest data. No provider returned market data. Your saved snapshot is still open.',
    ],
    [
      false,
      'saved-1',
      'The data service did not answer.',
      'Could not refresh market data. The data service did not answer.',
    ],
    // The built-in example was never saved.
    [
      true,
      '',
      'No provider returned market data. Your saved snapshot is still open.',
      'Could not get the latest data. No provider returned market data. The built-in example snapshot is still open.',
    ],
    [
      true,
      '',
      'The data service did not answer.',
      'Could not get the latest data. The data service did not answer. The built-in example snapshot is still open.',
    ],
    // The back end's stored copy of it, open on a new data folder before any list has loaded.
    [
      true,
      builtInStoredId,
      'No provider returned market data. Your saved snapshot is still open.',
      'Could not get the latest data. No provider returned market data. The built-in example snapshot is still open.',
    ],
  ])(
    'latest (automatic %s, open "%s") keeps the back end sentence "%s", saying once what stays open',
    async (automatic, activeId, cause, error) => {
      const { controller, seen } = setup({ refresh_energy_workspace: () => Promise.reject(cause) }, { activeId });
      expect(await controller.act({ kind: 'latest', automatic })).toBe(false);
      expect(controller.state).toMatchObject({ error, pending: false, capture: { started: now, latest: true } });
      expect(seen.onLatest).not.toHaveBeenCalled();
    },
  );

  it('says again what stays open when another snapshot opens under the failure', async () => {
    const { controller, inputs } = setup(
      {
        refresh_energy_workspace: () =>
          Promise.reject('No provider returned market data. Your saved snapshot is still open.'),
      },
      { activeId: builtInStoredId },
    );
    await controller.act({ kind: 'latest', automatic: true });
    expect(controller.state.error).toBe(
      'Could not get the latest data. No provider returned market data. The built-in example snapshot is still open.',
    );
    controller.setInputs({ ...inputs, activeId: 'disk-item-energy-capture-saved' });
    expect(controller.state.error).toBe(
      'Could not get the latest data. No provider returned market data. Your saved snapshot is still open.',
    );
  });

  it('fails an open whose workspace does not pass its check', async () => {
    const { controller, seen } = setup({ open_energy_snapshot: () => ({ projectId: 'p' }) });
    expect(await controller.act({ kind: 'open', id: 'x' })).toBe(false);
    expect(controller.state.error).toMatch(/^Error: The reply of open_energy_snapshot is not valid/);
    expect(seen.onOpen).not.toHaveBeenCalled();
  });

  it.each([
    [['disk-item-energy-capture-open'], true, 'Open another snapshot before deleting the one in use.'],
    [['disk-item-energy-capture-bundled'], true, 'Ampora keeps the bundled snapshot for offline startup.'],
    [['disk-item-energy-capture-1'], false, 'Confirm deletion of the selected snapshots.'],
  ])('refuses deleting %j before any command', async (ids, confirmed, error) => {
    const { controller, calls } = setup(
      { list_energy_snapshots: () => [row('disk-item-energy-capture-bundled', { bundled: true })] },
      { activeId: 'disk-item-energy-capture-open' },
    );
    await controller.reload();
    calls.length = 0;
    expect(await controller.act({ kind: 'deleteSelected', ids, confirmed })).toBe(false);
    expect(controller.state.error).toBe(error);
    expect(calls).toHaveLength(0);
  });

  it('ignores a second action while one runs', async () => {
    const reply = deferred<EnergyWorkspace>();
    const { controller } = setup({ refresh_energy_workspace: () => reply.promise, list_energy_snapshots: () => [] });
    const first = controller.act({ kind: 'latest' });
    expect(await controller.act({ kind: 'archive', id: 'a' })).toBe(false);
    reply.resolve(workspace('n'));
    expect(await first).toBe(true);
  });
});

describe('list actions', () => {
  it('deletes, archives and restores with the reply as the new list', async () => {
    const { controller, calls, seen } = setup(
      {
        list_energy_snapshots: () => [row('a'), row('b')],
        delete_energy_snapshots: () => [row('b')],
        set_energy_snapshots_archived: () => [row('b', { archived: true })],
        set_energy_snapshot_archived: () => [row('b')],
      },
      { activeId: 'z' },
    );
    expect(await controller.act({ kind: 'deleteSelected', ids: ['a', 'a'], confirmed: true })).toBe(true);
    expect(calls.find(([command]) => command === 'delete_energy_snapshots')?.[1]).toEqual({
      ids: ['a'],
      activeId: 'z',
    });
    expect(seen.onDelete).toHaveBeenCalledWith(['a']);
    expect(controller.state).toMatchObject({ notice: 'Deleted 1 snapshot.', entries: [row('b')] });
    expect(await controller.act({ kind: 'archiveSelected', ids: ['b', 'b'] })).toBe(true);
    expect(controller.state).toMatchObject({ notice: 'Archived 1 snapshot.', entries: [row('b', { archived: true })] });
    expect(await controller.act({ kind: 'restore', id: 'b' })).toBe(true);
    expect(controller.state.notice).toBe('Restored 1 snapshot.');
  });

  it('opens a saved board day without requesting it', async () => {
    const { controller, calls, seen } = setup({
      list_energy_snapshots: () => [
        row('old', { boardDay: '2026-11-30', archived: true }),
        row('kept', { boardDay: '2026-11-30' }),
      ],
      open_energy_snapshot: (args) => workspace(args.id as string),
    });
    expect(await controller.act({ kind: 'boardDay', date: '2026-11-30' })).toBe(true);
    expect(calls.map(([command]) => command)).toEqual(['list_energy_snapshots', 'open_energy_snapshot']);
    expect(seen.onOpen.mock.calls[0][0].captureId).toBe('kept');
    expect(controller.state.notice).toBe('');
  });

  it('asks again for a board day whose only capture cannot be read, and says why', async () => {
    const damaged = row('damaged', {
      requestedDate: '2026-11-30',
      coverage: 'none',
      feeds: [
        {
          key: 'storage',
          status: 'none',
          outcome: 'error',
          detail: 'Cannot read this snapshot. Bad JSON.',
          attempted: true,
        },
      ],
    });
    const offline = setup({
      list_energy_snapshots: () => [damaged],
      request_energy_day: () => Promise.reject('The provider could not be reached.'),
    });
    expect(await offline.controller.act({ kind: 'boardDay', date: '2026-11-30' })).toBe(false);
    expect(offline.calls.map(([command]) => command)).not.toContain('open_energy_snapshot');
    expect(offline.controller.state.error).toBe(
      'The snapshot saved for 30 Nov 2026 cannot be read. The provider could not be reached.',
    );
    const online = setup({
      list_energy_snapshots: () => [damaged],
      request_energy_day: () => workspace('fresh'),
    });
    expect(await online.controller.act({ kind: 'boardDay', date: '2026-11-30' })).toBe(true);
    expect(online.controller.state.notice).toBe(
      'The snapshot saved for 30 Nov 2026 cannot be read. Saved a snapshot for 30 Nov 2026.',
    );
    expect(online.seen.onOpen.mock.calls[0][0].captureId).toBe('fresh');
  });

  it('falls back to the newest saved board when the latest refresh fails', async () => {
    const { controller, seen } = setup({
      refresh_energy_workspace: () => Promise.reject('offline'),
      list_energy_snapshots: () => [
        row('a', { boardDay: '2026-11-28' }),
        row('b', { boardDay: '2026-11-29' }),
        row('c'),
      ],
      open_energy_snapshot: (args) => workspace(args.id as string),
    });
    expect(await controller.act({ kind: 'boardDay' })).toBe(true);
    expect(seen.onOpen.mock.calls[0][0].captureId).toBe('b');
    expect(controller.state.error).toBe('Latest refresh unavailable. The latest saved board is available.');
  });

  it('refreshes the days of selected captures, the latest feeds included', async () => {
    const { controller, calls } = setup({
      list_energy_snapshots: () => [
        row('a', { requestedDate: '2026-11-20' }),
        row('b', { boardDay: '2026-11-21' }),
        row('c'),
      ],
      request_energy_day: () => workspace('d'),
      refresh_energy_workspace: () => workspace('l'),
    });
    expect(await controller.act({ kind: 'refreshSelected', ids: ['a', 'b', 'c'] })).toBe(true);
    const captures = calls.filter(
      ([command]) => !['list_energy_snapshots', 'read_cited_energy_snapshot'].includes(command),
    );
    expect(captures).toHaveLength(3);
    expect(controller.state.notice).toBe('Saved 3 snapshots.');
    expect(await controller.act({ kind: 'refreshSelected', ids: ['gone'] })).toBe(false);
    expect(controller.state.error).toBe('A selected snapshot is unavailable. Check the list again.');
  });
});
