import { describe, expect, it, vi } from 'vitest';
import { LibraryClient, type LibraryDeps } from './client';
import type { LibrarySnapshot } from './schema';

function snapshot(overrides: Record<string, unknown> = {}) {
  return {
    root: '/home/person/.local/share/com.tarnell.ampora/Library',
    projects: [{ id: 'disk-project-1', name: 'Morvane', color: '#efb46a' }],
    items: [
      { id: 'disk-item-chat', project: 'disk-project-1', title: 'Chat', body: '', kind: 'chat' },
      {
        id: 'disk-item-source',
        project: 'disk-project-1',
        title: 'Report',
        body: 'text',
        kind: 'source',
        format: 'PDF',
        status: 'Ready',
        origin: 'upload',
        extent: null,
        classification: null,
      },
      {
        id: 'disk-item-d',
        project: 'disk-project-1',
        title: 'Note',
        body: '',
        kind: 'deliverable',
        format: 'Note',
        sources: [],
      },
    ],
    edits: {},
    paths: {
      'disk-item-chat': 'Sessions/a.json',
      'disk-item-source': 'Sources/r.pdf',
      'disk-item-d': 'Deliverables/n.md',
    },
    revisions: { 'disk-item-chat': 'r1', 'disk-item-source': 's1', 'disk-item-d': 'd1' },
    ...overrides,
  };
}

// `tagged` names the listing text a library_info reply stands for, as the program's entity tag does;
// an offered tag equal to it is answered "unchanged".
function setup(
  replies: Record<string, (args: Record<string, unknown>) => unknown>,
  desktop = true,
  tagged: () => string | null = () => null,
) {
  const calls: { command: string; args: Record<string, unknown>; tag?: string | null }[] = [];
  const fired: string[] = [];
  const answer = async (command: string, args: Record<string, unknown>) => {
    const reply = replies[command];
    if (!reply) throw `Command ${command} is not built yet.`;
    return reply(args);
  };
  const deps: LibraryDeps = {
    desktop,
    invoke: vi.fn(async (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      return answer(command, args);
    }),
    invokeUnlessUnchanged: vi.fn(
      async (
        command: string,
        args: Record<string, unknown>,
        tag: string | null,
        read: (value: unknown) => LibrarySnapshot,
      ) => {
        calls.push({ command, args, tag });
        const current = tagged();
        if (tag !== null && tag === current) return 'unchanged' as const;
        return { value: read(await answer(command, args)), tag: current };
      },
    ),
    fire: (event) => fired.push(event),
  };
  const client = new LibraryClient(deps);
  const notified = vi.fn();
  client.subscribe(notified);
  return { client, calls, fired, notified };
}

describe('LibraryClient', () => {
  it('shows a project folder chosen while the first library read is on its way once it has arrived', async () => {
    let answer = (_: unknown) => {};
    const arrived = new Promise((done) => (answer = done));
    const { client, calls } = setup({
      library_info: () => arrived,
      library_open_project: () => null,
    });
    const reading = client.reload();
    const shown = client.showProjectFolder('disk-project-1');
    await Promise.resolve();
    expect(calls.map((call) => call.command)).toEqual(['library_info']);
    answer(snapshot());
    await Promise.all([reading, shown]);
    expect(calls.at(-1)).toMatchObject({
      command: 'library_open_project',
      args: { id: 'disk-project-1', expectedRoot: snapshot().root },
    });
  });

  it('refuses to show a project folder when no library has been read', async () => {
    const { client } = setup({ library_open_project: () => null });
    await expect(client.showProjectFolder('disk-project-1')).rejects.toThrow('The folder library is unavailable.');
  });

  it('applies a checked snapshot and notifies once; an identical reply changes nothing', async () => {
    const { client, fired, notified } = setup({ library_info: () => snapshot() });
    const first = await client.reload();
    expect(first?.workflows).toEqual({});
    expect(notified).toHaveBeenCalledTimes(1);
    const second = await client.reload();
    expect(second).toBe(first);
    expect(notified).toHaveBeenCalledTimes(1);
    expect(fired).toEqual([]);
  });

  it('offers the tag of the listing it holds and keeps its snapshot while that listing stands', async () => {
    let tag = '"a-1"';
    let reply = snapshot();
    const read = vi.fn(() => reply);
    const { client, calls, notified } = setup({ library_info: read }, true, () => tag);
    const first = await client.reload();
    const second = await client.reload();
    expect(second).toBe(first);
    expect(calls.map((call) => call.tag)).toEqual([null, '"a-1"']);
    expect(read).toHaveBeenCalledTimes(1);
    expect(notified).toHaveBeenCalledTimes(1);

    tag = '"a-2"';
    reply = snapshot({ revisions: { 'disk-item-chat': 'r1', 'disk-item-source': 's2', 'disk-item-d': 'd1' } });
    const third = await client.reload();
    expect(third?.revisions['disk-item-source']).toBe('s2');
    expect(notified).toHaveBeenCalledTimes(2);
    await client.reload();
    expect(calls.map((call) => call.tag)).toEqual([null, '"a-1"', '"a-1"', '"a-2"']);
    expect(notified).toHaveBeenCalledTimes(2);
  });

  it('offers no tag once a change command replaced the snapshot, and fails as before', async () => {
    const tag = '"a-1"';
    let failing = false;
    const { client, calls } = setup(
      {
        library_info: () => {
          if (failing) throw 'Library lock failed';
          return snapshot();
        },
        library_patch: () => snapshot({ edits: { 'disk-item-d': { title: 'Renamed' } } }),
      },
      true,
      () => tag,
    );
    await client.reload();
    await client.changeItem('disk-item-d', { title: 'Renamed' });
    await client.reload();
    await client.reload();
    expect(calls.filter((call) => call.command === 'library_info').map((call) => call.tag)).toEqual([
      null,
      null,
      '"a-1"',
    ]);
    failing = true;
    const held = await client.changeItem('disk-item-d', { title: 'Renamed' });
    await expect(client.reload()).rejects.toBe('Library lock failed');
    expect(client.snapshot).toBe(held);
    expect(calls.at(-1)).toMatchObject({ command: 'library_info', tag: null });
  });

  it('fires the chat event only when a chat revision or the root changes', async () => {
    let reply = snapshot();
    const { client, fired, notified } = setup({ library_info: () => reply });
    await client.reload();
    reply = snapshot({ revisions: { 'disk-item-chat': 'r1', 'disk-item-source': 's2', 'disk-item-d': 'd1' } });
    await client.reload();
    expect(notified).toHaveBeenCalledTimes(2);
    expect(fired).toEqual([]);
    reply = snapshot({ revisions: { 'disk-item-chat': 'r2', 'disk-item-source': 's2', 'disk-item-d': 'd1' } });
    await client.reload();
    expect(fired).toEqual(['quillon-chat-updated']);
  });

  it.each([
    ['an empty root', { root: '' }],
    ['an unknown item status', { items: [{ ...snapshot().items[1], status: 'Lost' }] }],
    ['an item of an unknown kind', { items: [{ id: 'x', project: 'p', title: '', body: '', kind: 'folder' }] }],
    ['a missing revisions map', { revisions: undefined }],
  ])('rejects a snapshot with %s and keeps the one it holds', async (_name, change) => {
    let reply: unknown = snapshot();
    const { client } = setup({ library_info: () => reply });
    const held = await client.reload();
    reply = { ...snapshot(), ...change };
    await expect(client.reload()).rejects.toThrow(/The reply of library_info is not valid/);
    expect(client.snapshot).toBe(held);
  });

  it('runs queued writes one after another in the order issued', async () => {
    const order: string[] = [];
    let releaseFirst = () => {};
    const { client } = setup({
      library_info: () => snapshot(),
      library_patch: (args) => {
        order.push(`start ${args.id}`);
        if (args.id === 'a')
          return new Promise((resolve) => {
            releaseFirst = () => {
              order.push('end a');
              resolve(snapshot());
            };
          });
        order.push(`end ${args.id}`);
        return snapshot();
      },
    });
    await client.reload();
    const first = client.changeItem('a', { favourite: true });
    const second = client.changeItem('b', { favourite: true });
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(order).toEqual(['start a']);
    releaseFirst();
    await Promise.all([first, second]);
    expect(order).toEqual(['start a', 'end a', 'start b', 'end b']);
  });

  it('keeps the queue going after a failed write', async () => {
    const { client } = setup({ library_info: () => snapshot() });
    await client.reload();
    await expect(client.changeItem('a', {})).rejects.toBe('Command library_patch is not built yet.');
    await expect(client.reload()).resolves.not.toBeNull();
  });

  it('fails a batch with an oversized file before anything is sent', async () => {
    const { client, calls } = setup({ library_info: () => snapshot() });
    await client.reload();
    const big = {
      name: 'huge.bin',
      size: 268_435_457,
      type: '',
      arrayBuffer: () => Promise.reject(new Error('read')),
    } as unknown as File;
    await expect(client.storeRecords([{ item: { id: 'x' }, file: big }])).rejects.toThrow(
      'huge.bin exceeds the 256 MiB file limit.',
    );
    expect(calls.map((call) => call.command)).toEqual(['library_info']);
  });

  it('sends files as byte lists with the current root', async () => {
    const { client, calls } = setup({ library_info: () => snapshot(), library_store_records: () => snapshot() });
    await client.reload();
    await client.storeRecords([
      { item: { id: 'x' }, file: new File([new Uint8Array([1, 2, 255])], 'a.bin', { type: 'application/x-test' }) },
    ]);
    expect(calls[1].args).toEqual({
      rows: [{ item: { id: 'x' }, file: { name: 'a.bin', type: 'application/x-test', bytes: [1, 2, 255] } }],
      expectedRoot: snapshot().root,
    });
  });

  it('refuses deliverable deletion from a stale choice, and reloads after a refused one', async () => {
    const { client, calls } = setup({ library_info: () => snapshot() });
    const shown = (await client.reload())!;
    await expect(client.deleteDeliverables('disk-project-1', ['gone'], shown)).rejects.toThrow(
      'Refresh the deliverables list and try again.',
    );
    await expect(
      client.deleteDeliverables('disk-project-1', ['disk-item-d'], { ...shown, root: '/elsewhere' }),
    ).rejects.toThrow('The project library changed. Select the deliverables again.');
    await expect(client.deleteDeliverables('disk-project-1', ['disk-item-d'], shown)).rejects.toBe(
      'Command library_delete_deliverables is not built yet.',
    );
    expect(calls.map((call) => call.command)).toEqual(['library_info', 'library_delete_deliverables', 'library_info']);
    expect(calls[1].args).toEqual({
      project: 'disk-project-1',
      revisions: { 'disk-item-d': 'd1' },
      expectedRoot: shown.root,
    });
  });

  it('reads an original as a file, or nothing; refuses a byte outside 0 to 255', async () => {
    let original: unknown = null;
    const { client } = setup({ library_info: () => snapshot(), library_original: () => original });
    await client.reload();
    await expect(client.readOriginal('disk-item-source')).resolves.toBeNull();
    original = { name: 'r.pdf', type: 'application/pdf', bytes: [37, 80] };
    const file = await client.readOriginal('disk-item-source');
    expect([file?.name, file?.type, file?.size]).toEqual(['r.pdf', 'application/pdf', 2]);
    original = { name: 'r.pdf', type: 'application/pdf', bytes: [256] };
    await expect(client.readOriginal('disk-item-source')).rejects.toThrow(/library_original/);
  });

  it('is unavailable outside desktop mode and before the first snapshot', async () => {
    const outside = setup({}, false);
    await expect(outside.client.reload()).resolves.toBeNull();
    expect(outside.calls).toEqual([]);
    expect(() => outside.client.currentRoot()).toThrow('The folder library is unavailable.');
    const early = setup({});
    expect(() => early.client.currentRoot()).toThrow('The folder library is unavailable.');
  });
});
