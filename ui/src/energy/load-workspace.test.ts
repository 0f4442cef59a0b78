import { beforeEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({ desktopMode: true, invoke: vi.fn() }));
const reload = vi.hoisted(() => vi.fn((): Promise<unknown> => Promise.resolve(null)));
vi.mock('../bridge/bridge', () => bridge);
vi.mock('../library/library', () => ({ library: { reload } }));

const { firstLoad, loadWorkspace, startFirstLoad } = await import('./load-workspace');
const { UnreadableCapture, unreadableCaptures } = await import('./unreadable-captures');

const snapshot = {
  capturedAt: '2026-12-02T17:00:00Z',
  countries: [{ code: 'AT', name: 'Austria', region: 'Central-West', metrics: [], notes: [] }],
  sources: [],
};

// A library snapshot holding project p and the items of its capture 1.
const holding = {
  projects: [{ id: 'p', name: 'European energy', color: '' }],
  items: [{ id: 'disk-item-energy-capture-1' }, { id: 'i' }],
};

beforeEach(() => {
  bridge.invoke.mockReset();
  reload.mockReset();
  reload.mockResolvedValue(holding);
});

describe('loading the energy workspace', () => {
  it.each([
    [false, 'energy_workspace'],
    [true, 'refresh_energy_workspace'],
  ])('with refresh %s asks %s, then reloads the library', async (refresh, command) => {
    bridge.invoke.mockResolvedValue({
      projectId: 'p',
      captureId: 'disk-item-energy-capture-1',
      countryItems: { AT: 'i' },
      snapshot,
      extra: 1,
    });
    const workspace = await loadWorkspace(refresh);
    expect(bridge.invoke).toHaveBeenCalledWith(command);
    expect(workspace).toEqual({
      projectId: 'p',
      captureId: 'disk-item-energy-capture-1',
      countryItems: { AT: 'i' },
      snapshot,
    });
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('fails on a reply whose envelope breaks the schema, reading the library no further', async () => {
    bridge.invoke.mockResolvedValue({ projectId: 7, captureId: 'c', countryItems: {}, snapshot });
    await expect(loadWorkspace(false)).rejects.toThrow(/^The reply of energy_workspace is not valid \(projectId: /);
    expect(reload).toHaveBeenCalledTimes(1);
    await expect(loadWorkspace(true)).rejects.toThrow(
      /^The reply of refresh_energy_workspace is not valid \(projectId: /,
    );
    expect(reload).toHaveBeenCalledTimes(1);
  });

  // The start reads the library while the capture opens; a first start stores the capture meanwhile.
  it.each([
    ['lacks the capture', { ...holding, items: [{ id: 'i' }] }],
    ['lacks the project', { ...holding, projects: [] }],
    ['failed', null],
  ])('reads the library again when the one read beside the capture %s', async (_, early) => {
    bridge.invoke.mockResolvedValue({
      projectId: 'p',
      captureId: 'disk-item-energy-capture-1',
      countryItems: { AT: 'i' },
      snapshot,
    });
    reload.mockImplementationOnce(() =>
      early ? Promise.resolve(early) : Promise.reject(new Error('Library lock failed')),
    );
    await loadWorkspace(false);
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it('names the project and marks the capture unreadable when only its snapshot breaks the schema', async () => {
    bridge.invoke.mockResolvedValue({
      projectId: 'p',
      captureId: 'c-bad',
      countryItems: {},
      snapshot: { ...snapshot, countries: [] },
    });
    const failure = await loadWorkspace(false).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(UnreadableCapture);
    expect(failure).toMatchObject({
      projectId: 'p',
      captureId: 'c-bad',
      reason: expect.stringMatching(/^This saved snapshot cannot be read \(countries: /),
    });
    expect(reload).toHaveBeenCalledTimes(1);
    expect(unreadableCaptures().get('c-bad')).toMatch(/^countries: /);
  });

  it('passes a back-end refusal on as it came', async () => {
    bridge.invoke.mockRejectedValue('Could not refresh market data. The service is down.');
    await expect(loadWorkspace(true)).rejects.toBe('Could not refresh market data. The service is down.');
  });
});

describe('the first load, started at the entry', () => {
  it('asks for the capture and the library at once, and the start takes that load once', async () => {
    bridge.invoke.mockResolvedValue({
      projectId: 'p',
      captureId: 'disk-item-energy-capture-1',
      countryItems: {},
      snapshot,
    });
    startFirstLoad();
    // Both requests are out before anything renders.
    expect(bridge.invoke).toHaveBeenCalledWith('energy_workspace');
    expect(reload).toHaveBeenCalledTimes(1);
    expect((await firstLoad())?.captureId).toBe('disk-item-energy-capture-1');
    expect(bridge.invoke).toHaveBeenCalledTimes(1);
    // A later start (a remount) loads again.
    await firstLoad();
    expect(bridge.invoke).toHaveBeenCalledTimes(2);
  });
});
