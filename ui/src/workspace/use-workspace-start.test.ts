// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({
  desktopMode: true,
  invoke,
  invokeUnlessUnchanged: async (command: string, args: Record<string, unknown>) => ({
    value: await invoke(command, args),
    tag: null,
  }),
  listen: async () => () => {},
}));

const { useWorkspaceStart } = await import('./use-workspace-start');
const { useSnapshotController } = await import('../energy/controller/use-snapshot-controller');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const tooLarge =
  'The reply of library_info is 784 MB, more than the page can read (536.9 MB). Move older captures or projects out of the library folder, then reload the page.';
const capture = {
  projectId: 'p',
  captureId: 'disk-item-energy-capture-3650',
  countryItems: {},
  snapshot: {
    capturedAt: '2026-12-02T17:00:00Z',
    countries: [{ code: 'DK', name: 'Denmark', region: 'Nordics', metrics: [], notes: [] }],
    sources: [],
  },
};
const rows = Array.from({ length: 3 }, (_, day) => ({
  id: `disk-item-energy-capture-${day}`,
  capturedAt: `2026-11-0${day + 1}T06:00:00Z`,
  requestedDate: null,
  boardDay: null,
  archived: false,
  bundled: false,
  coverage: 'full',
  feeds: [],
}));

describe('the workspace start with a library the page cannot read', () => {
  it('opens the newest capture, says why the library did not load, and the Snapshots screen still lists', async () => {
    invoke.mockImplementation(async (command: string) => {
      if (command === 'energy_workspace') return capture;
      if (command === 'library_info') throw tooLarge;
      if (command === 'list_energy_snapshots') return rows;
      throw `Unexpected ${command}`;
    });
    const errors: string[] = [];
    const setError = (text: string) => errors.push(text);
    const seen = { projectId: '', listed: 0 };
    function Probe() {
      const start = useWorkspaceStart(setError);
      const snapshots = useSnapshotController({
        visible: true,
        projectId: start.workspace.projectId,
        activeId: start.workspace.captureId,
        navigation: 0,
        onOpen: () => {},
        onLatest: () => {},
        onRevision: () => {},
        onDelete: () => {},
      });
      seen.projectId = start.workspace.projectId;
      seen.listed = snapshots.entries.length;
      return null;
    }
    await act(async () => createRoot(document.createElement('div')).render(createElement(Probe)));
    await vi.waitFor(() => expect(seen.listed).toBe(3));
    expect(seen.projectId).toBe('p');
    expect(errors).toEqual([tooLarge]);
  });
});
