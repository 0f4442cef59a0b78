import { beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../test-support/deferred';

const bridge = vi.hoisted(() => ({ desktopMode: true, invoke: vi.fn() }));
const reload = vi.hoisted(() => vi.fn((): Promise<unknown> => Promise.resolve(null)));
vi.mock('../bridge/bridge', () => bridge);
vi.mock('../library/library', () => ({ library: { reload } }));

const { firstLoad, loadWorkspace, startFirstLoad, takeStartList } = await import('./load-workspace');
const { askFirstCapture } = await import('./first-request');
const { UnreadableCapture, unreadableCaptures } = await import('./unreadable-captures');

const snapshot = {
  capturedAt: '2026-12-02T17:00:00Z',
  countries: [{ code: 'AT', name: 'Austria', region: 'Central-West', metrics: [], notes: [] }],
  sources: [],
};
const capture = { projectId: 'p', captureId: 'disk-item-energy-capture-1', countryItems: { AT: 'i' }, snapshot };

// The fake back end's replies by command, each held until the test lets it go.
function heldReplies() {
  const held = new Map<string, ReturnType<typeof deferred<unknown>>>();
  const answered = new Map<string, () => void>();
  const sent: string[] = [];
  bridge.invoke.mockImplementation((command: string, _args?: unknown, onAnswer?: () => void) => {
    sent.push(command);
    const reply = deferred<unknown>();
    held.set(command, reply);
    if (onAnswer) answered.set(command, onAnswer);
    return reply.promise;
  });
  reload.mockImplementation(() => {
    sent.push('library_info');
    const reply = deferred<unknown>();
    held.set('library_info', reply);
    return reply.promise;
  });
  return { sent, held: (command: string) => held.get(command)!, answer: (command: string) => answered.get(command)!() };
}

const settled = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  bridge.invoke.mockReset();
  reload.mockReset();
  reload.mockResolvedValue(null);
  takeStartList();
});

describe('loading the energy workspace at the start', () => {
  it('opens the capture at once, then asks for the list, and for the library once the back end has answered the list', async () => {
    const { sent, held, answer } = heldReplies();
    const loading = loadWorkspace();
    expect(sent).toEqual(['energy_workspace']);
    held('energy_workspace').resolve({ ...capture, extra: 1 });
    const opened = await loading;
    expect(opened?.workspace).toEqual(capture);
    expect(sent).toEqual(['energy_workspace', 'list_energy_snapshots']);
    // The controller takes the start's list once.
    const list = takeStartList();
    expect(takeStartList()).toBeNull();
    await settled();
    expect(sent).toEqual(['energy_workspace', 'list_energy_snapshots']);
    // The listing is built while the page still reads the list.
    answer('list_energy_snapshots');
    await settled();
    expect(sent).toEqual(['energy_workspace', 'list_energy_snapshots', 'library_info']);
    held('list_energy_snapshots').resolve([]);
    await expect(list).resolves.toEqual([]);
    let read = false;
    void opened?.library.then(() => (read = true));
    await settled();
    expect(read).toBe(false);
    held('library_info').resolve(null);
    await opened?.library;
  });

  it('asks for the library after a failed list too, and passes a failed library read on beside the open capture', async () => {
    const { sent, held } = heldReplies();
    const loading = loadWorkspace();
    held('energy_workspace').resolve(capture);
    const opened = await loading;
    held('list_energy_snapshots').reject('The catalogue could not be read.');
    await settled();
    expect(sent.at(-1)).toBe('library_info');
    held('library_info').reject('Library lock failed');
    await expect(opened?.library).rejects.toBe('Library lock failed');
    expect(opened?.workspace.projectId).toBe('p');
  });

  it.each([
    [
      'a reply whose envelope breaks the schema',
      () => Promise.resolve({ ...capture, projectId: 7 }),
      /^The reply of energy_workspace is not valid \(projectId: /,
    ],
    ['a refusal', () => Promise.reject('The library folder is missing.'), /^The library folder is missing\.$/],
  ])('fails on %s, reading the library all the same and no list', async (_, reply, failure) => {
    bridge.invoke.mockImplementation(reply);
    await expect(loadWorkspace()).rejects.toThrow(failure);
    expect(bridge.invoke).toHaveBeenCalledTimes(1);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('names the project and marks the capture unreadable when only its snapshot breaks the schema, after the list and library', async () => {
    bridge.invoke.mockImplementation(async (command: string) =>
      command === 'energy_workspace'
        ? { ...capture, captureId: 'c-bad', snapshot: { ...snapshot, countries: [] } }
        : [],
    );
    const failure = await loadWorkspace().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(UnreadableCapture);
    expect(failure).toMatchObject({
      projectId: 'p',
      captureId: 'c-bad',
      reason: expect.stringMatching(/^This saved snapshot cannot be read \(countries: /),
    });
    expect(bridge.invoke).toHaveBeenCalledWith('list_energy_snapshots', {}, expect.any(Function));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(unreadableCaptures().get('c-bad')).toMatch(/^countries: /);
  });
});

describe('the first load, started at the entry', () => {
  it("takes on the capture the page's first module asked for, before the workspace's modules had loaded", async () => {
    const { sent, held } = heldReplies();
    askFirstCapture();
    expect(sent).toEqual(['energy_workspace']);
    held('energy_workspace').resolve(capture);
    await settled();
    startFirstLoad();
    expect((await firstLoad())?.workspace.captureId).toBe('disk-item-energy-capture-1');
    expect(sent).toEqual(['energy_workspace', 'list_energy_snapshots']);
  });

  it('passes on the refusal of the capture asked for first, and asks again on the next load', async () => {
    bridge.invoke.mockRejectedValueOnce('The library folder is missing.').mockResolvedValue(capture);
    askFirstCapture();
    await settled();
    await expect(loadWorkspace()).rejects.toBe('The library folder is missing.');
    expect((await loadWorkspace())?.workspace.captureId).toBe('disk-item-energy-capture-1');
    expect(bridge.invoke.mock.calls.filter(([command]) => command === 'energy_workspace')).toHaveLength(2);
  });

  it('asks for the capture before anything renders, and the start takes that load once', async () => {
    bridge.invoke.mockResolvedValue(capture);
    startFirstLoad();
    expect(bridge.invoke).toHaveBeenCalledWith('energy_workspace');
    expect((await firstLoad())?.workspace.captureId).toBe('disk-item-energy-capture-1');
    const asked = () => bridge.invoke.mock.calls.filter(([command]) => command === 'energy_workspace');
    expect(asked()).toHaveLength(1);
    // A later start (a remount) loads again.
    await firstLoad();
    expect(asked()).toHaveLength(2);
  });
});
