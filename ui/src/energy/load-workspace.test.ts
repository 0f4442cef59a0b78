import { beforeEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({ desktopMode: true, invoke: vi.fn() }));
const reload = vi.hoisted(() => vi.fn(() => Promise.resolve(null)));
vi.mock('../bridge/bridge', () => bridge);
vi.mock('../library/library', () => ({ library: { reload } }));

const { loadWorkspace } = await import('./load-workspace');
const { UnreadableCapture, unreadableCaptures } = await import('./unreadable-captures');

const snapshot = {
  capturedAt: '2026-12-02T17:00:00Z',
  countries: [{ code: 'AT', name: 'Austria', region: 'Central-West', metrics: [], notes: [] }],
  sources: [],
};

beforeEach(() => {
  bridge.invoke.mockReset();
  reload.mockClear();
});

describe('loading the energy workspace', () => {
  it.each([
    [false, 'energy_workspace'],
    [true, 'refresh_energy_workspace'],
  ])('with refresh %s asks %s, then reloads the library', async (refresh, command) => {
    bridge.invoke.mockResolvedValue({ projectId: 'p', captureId: 'disk-item-energy-capture-1', countryItems: { AT: 'i' }, snapshot, extra: 1 });
    const workspace = await loadWorkspace(refresh);
    expect(bridge.invoke).toHaveBeenCalledWith(command);
    expect(workspace).toEqual({ projectId: 'p', captureId: 'disk-item-energy-capture-1', countryItems: { AT: 'i' }, snapshot });
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('fails on a reply whose envelope breaks the schema, before touching the library', async () => {
    bridge.invoke.mockResolvedValue({ projectId: 7, captureId: 'c', countryItems: {}, snapshot });
    await expect(loadWorkspace(false)).rejects.toThrow(/^The reply of energy_workspace is not valid \(projectId: /);
    expect(reload).not.toHaveBeenCalled();
  });

  it('names the project and marks the capture unreadable when only its snapshot breaks the schema', async () => {
    bridge.invoke.mockResolvedValue({ projectId: 'p', captureId: 'c-bad', countryItems: {}, snapshot: { ...snapshot, countries: [] } });
    const failure = await loadWorkspace(false).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(UnreadableCapture);
    expect(failure).toMatchObject({ projectId: 'p', captureId: 'c-bad', reason: expect.stringMatching(/^This saved snapshot cannot be read \(countries: /) });
    expect(reload).toHaveBeenCalledTimes(1);
    expect(unreadableCaptures().get('c-bad')).toMatch(/^countries: /);
  });

  it('passes a back-end refusal on as it came', async () => {
    bridge.invoke.mockRejectedValue('Could not refresh market data. The service is down.');
    await expect(loadWorkspace(true)).rejects.toBe('Could not refresh market data. The service is down.');
  });
});
