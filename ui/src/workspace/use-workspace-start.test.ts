// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({
  desktopMode: true,
  invoke,
  invokeUnlessUnchanged: async (
    command: string,
    args: Record<string, unknown>,
    _tag: string | null,
    read: (value: unknown) => unknown,
  ) => ({ value: read(await invoke(command, args)), tag: null }),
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

// The start and the Snapshots screen shown from the first render, as a person who opens it at once
// meets them; what they hold is read from `seen` after each render.
async function startWithScreen() {
  const errors: string[] = [];
  const setError = (text: string) => errors.push(text);
  const seen = { projectId: '', loading: true, libraryLoading: true, listed: 0, errors };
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
    Object.assign(seen, {
      projectId: start.workspace.projectId,
      loading: start.loading,
      libraryLoading: start.libraryLoading,
      listed: snapshots.entries.length,
    });
    return null;
  }
  await act(async () => createRoot(document.createElement('div')).render(createElement(Probe)));
  return seen;
}

describe('the workspace start with a library the page cannot read', () => {
  it('opens the newest capture, says why the library did not load, and the Snapshots screen still lists', async () => {
    invoke.mockImplementation(async (command: string) => {
      if (command === 'energy_workspace') return capture;
      if (command === 'library_info') throw tooLarge;
      if (command === 'list_energy_snapshots') return rows;
      throw `Unexpected ${command}`;
    });
    const seen = await startWithScreen();
    await vi.waitFor(() => expect(seen.listed).toBe(3));
    expect(seen.projectId).toBe('p');
    expect(seen.errors).toEqual([tooLarge]);
  });
});

describe('the workspace start with a library still on its way', () => {
  it('opens the capture and lists the Snapshots screen before library_info has answered, asked after the list', async () => {
    const sent: string[] = [];
    let answerLibrary!: () => void;
    invoke.mockImplementation(async (command: string) => {
      sent.push(command);
      if (command === 'energy_workspace') return capture;
      if (command === 'list_energy_snapshots') return rows;
      if (command === 'library_info')
        return new Promise((resolve) => {
          answerLibrary = () =>
            resolve({
              root: '/library',
              projects: [{ id: 'p', name: 'European energy', color: '' }],
              items: [],
              edits: {},
              paths: {},
              revisions: {},
            });
        });
      if (command === 'read_cited_energy_snapshot') return capture;
      throw `Unexpected ${command}`;
    });
    const seen = await startWithScreen();
    await vi.waitFor(() => expect(seen.listed).toBe(3));
    await vi.waitFor(() => expect(sent).toContain('library_info'));
    expect(seen).toMatchObject({ projectId: 'p', loading: false, libraryLoading: true });
    // The screen took the start's list rather than asking again.
    expect(sent.slice(0, 3)).toEqual(['energy_workspace', 'list_energy_snapshots', 'library_info']);
    expect(sent.filter((command) => command === 'list_energy_snapshots')).toHaveLength(1);
    await act(async () => answerLibrary());
    await vi.waitFor(() => expect(seen.libraryLoading).toBe(false));
    expect(seen.errors).toEqual([]);
  });
});
