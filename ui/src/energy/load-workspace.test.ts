import { beforeEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({ desktopMode: true, invoke: vi.fn() }));
const reload = vi.hoisted(() => vi.fn(() => Promise.resolve(null)));
vi.mock('../bridge/bridge', () => bridge);
vi.mock('../library/library', () => ({ library: { reload } }));

const { loadWorkspace } = await import('./load-workspace');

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

  it('fails on a reply that breaks the schema, before touching the library', async () => {
    bridge.invoke.mockResolvedValue({ projectId: 'p', captureId: 'c', countryItems: {}, snapshot: { ...snapshot, countries: [] } });
    await expect(loadWorkspace(false)).rejects.toThrow(/^The reply of energy_workspace is not valid \(snapshot\.countries: /);
    expect(reload).not.toHaveBeenCalled();
  });

  it('passes a back-end refusal on as it came', async () => {
    bridge.invoke.mockRejectedValue('Could not refresh market data. The service is down.');
    await expect(loadWorkspace(true)).rejects.toBe('Could not refresh market data. The service is down.');
  });
});
