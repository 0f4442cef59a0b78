// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';

type Handler = (event: { event: string; id: number; payload: unknown }) => void;
const handlers = vi.hoisted(() => new Map<string, Handler>());
const invoke = vi.hoisted(() => vi.fn());
vi.mock('../../bridge/bridge', () => ({
  desktopMode: true,
  invoke,
  listen: async (event: string, handler: Handler) => {
    handlers.set(event, handler);
    return () => handlers.delete(event);
  },
}));
vi.mock('../../library/library', () => ({ library: { reload: async () => null } }));

const { useSnapshotController } = await import('./use-snapshot-controller');
type Controls = ReturnType<typeof useSnapshotController>;

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const workspace = {
  projectId: 'p',
  captureId: 'disk-item-energy-capture-9',
  countryItems: {},
  snapshot: {
    capturedAt: '2026-12-02T17:00:00Z',
    countries: [{ code: 'DK', name: 'Denmark', region: 'Nordics', metrics: [], notes: [] }],
    sources: [],
  },
};

describe('snapshot controller hook', () => {
  it('follows the catalogue events for the page and shows progress of the pending day', async () => {
    let controls: Controls | null = null;
    const onOpen = vi.fn();
    function Probe() {
      controls = useSnapshotController({
        visible: true,
        projectId: 'p',
        activeId: '',
        navigation: 0,
        onOpen,
        onLatest: vi.fn(),
        onRevision: vi.fn(),
        onDelete: vi.fn(),
      });
      return null;
    }
    let reply: (value: unknown) => void = () => {};
    invoke.mockImplementation(async (command: string) => {
      if (command === 'list_energy_snapshots') return [];
      if (command === 'request_energy_day') return new Promise((resolve) => (reply = resolve));
      if (command === 'open_energy_snapshot') return workspace;
      throw `Unexpected ${command}`;
    });
    await act(async () => createRoot(document.createElement('div')).render(createElement(Probe)));
    await vi.waitFor(() => expect(handlers.size).toBe(2));
    expect(invoke).toHaveBeenCalledWith('list_energy_snapshots', undefined);

    let done: Promise<boolean> = Promise.resolve(false);
    await act(async () => {
      done = controls!.act({ kind: 'request', date: '2026-12-01' });
    });
    await act(async () =>
      handlers.get('energy-capture-progress')!({
        event: 'energy-capture-progress',
        id: 1,
        payload: { date: '2026-12-01', source: 'all', completed: 7, total: 40 },
      }),
    );
    expect(controls!.series).toBe('ENTSO-E · 7/40 series checked');
    expect(controls!.progress).toBe('Requesting 1 Dec 2026');
    await act(async () => {
      reply(workspace);
      await done;
    });
    expect(controls!.notice).toBe('Saved 1 snapshot.');

    await act(async () =>
      handlers.get('energy-snapshots-changed')!({
        event: 'energy-snapshots-changed',
        id: 2,
        payload: { openId: workspace.captureId },
      }),
    );
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ captureId: workspace.captureId }));
  });
});
