import { describe, expect, it } from 'vitest';
import type { Selection } from '../canvas/views';
import {
  clearsSelection,
  initialNavigation,
  perform,
  searchField,
  type Navigation,
  type NavigationAction,
} from './navigation';

const country: Selection = { kind: 'country', code: 'NL' };
const start: Navigation = {
  ...initialNavigation('grid'),
  selection: country,
  search: { canvas: 'a', snapshots: 'b', infrastructure: 'c' },
};
const onSnapshots: Partial<Navigation> = { snapshotsOpen: true };
const onInfrastructure: Partial<Navigation> = { snapshotsOpen: true, snapshotsTab: 'infrastructure' };

// Each case: the state before (changes from `start`), the action, and what changes after it.
const cases: [string, Partial<Navigation>, NavigationAction, Partial<Navigation>][] = [
  [
    'another canvas view clears the selection',
    {},
    { kind: 'chooseStage', stage: 'tree' },
    { view: 'tree', selection: null },
  ],
  ['the same canvas view keeps it', {}, { kind: 'chooseStage', stage: 'grid' }, {}],
  [
    'the snapshots screen clears it',
    {},
    { kind: 'chooseStage', stage: 'snapshots' },
    { snapshotsOpen: true, selection: null },
  ],
  ['the snapshots screen again keeps it', onSnapshots, { kind: 'chooseStage', stage: 'snapshots' }, {}],
  [
    'the view under the snapshots screen clears it on return',
    onSnapshots,
    { kind: 'chooseStage', stage: 'grid' },
    { snapshotsOpen: false, selection: null },
  ],
  [
    'another tab clears it',
    onSnapshots,
    { kind: 'chooseTab', tab: 'infrastructure' },
    { snapshotsTab: 'infrastructure', selection: null },
  ],
  ['the same tab keeps it', onSnapshots, { kind: 'chooseTab', tab: 'market' }, {}],
  [
    'browsing an edition searches the map for it',
    onInfrastructure,
    { kind: 'browseInfrastructure', text: 'LNG' },
    {
      snapshotsOpen: false,
      view: 'map',
      selection: null,
      search: { canvas: 'LNG', snapshots: 'b', infrastructure: 'c' },
    },
  ],
  [
    'reviewing changes opens the infrastructure tab, its search cleared',
    { view: 'tree' },
    { kind: 'reviewChanges' },
    {
      snapshotsOpen: true,
      snapshotsTab: 'infrastructure',
      selection: null,
      search: { canvas: 'a', snapshots: 'b', infrastructure: '' },
    },
  ],
  [
    'the canvas search',
    {},
    { kind: 'search', text: 'x' },
    { search: { canvas: 'x', snapshots: 'b', infrastructure: 'c' } },
  ],
  [
    'the snapshots search',
    onSnapshots,
    { kind: 'search', text: 'x' },
    { search: { canvas: 'a', snapshots: 'x', infrastructure: 'c' } },
  ],
  [
    'the infrastructure search',
    onInfrastructure,
    { kind: 'search', text: 'x' },
    { search: { canvas: 'a', snapshots: 'b', infrastructure: 'x' } },
  ],
  [
    'an opened capture shows on the canvas',
    onSnapshots,
    { kind: 'captureOpened' },
    { snapshotsOpen: false, selection: null },
  ],
  ['a newer capture clears the canvas selection', {}, { kind: 'latestCapture' }, { selection: null }],
  ['a newer capture keeps the snapshots screen selection', onSnapshots, { kind: 'latestCapture' }, {}],
  [
    'a selection',
    {},
    { kind: 'select', selection: { kind: 'asset', id: 'a1' } },
    { selection: { kind: 'asset', id: 'a1' } },
  ],
  [
    'a selection from the one before',
    {},
    { kind: 'select', selection: (now) => (now?.kind === 'country' ? { ...now, metric: 'demand' } : now) },
    { selection: { ...country, metric: 'demand' } },
  ],
  ['clearing it', {}, { kind: 'clearSelection' }, { selection: null }],
  [
    'a deleted capture leaves the selection',
    { selection: { kind: 'snapshot', id: 's1' } },
    { kind: 'capturesDeleted', ids: ['s1'] },
    { selection: null },
  ],
  [
    'another deleted capture does not',
    { selection: { kind: 'snapshot', id: 's1' } },
    { kind: 'capturesDeleted', ids: ['s2'] },
    {},
  ],
  [
    'deleted captures leave the checked ones',
    { selection: { kind: 'checked', ids: ['s1', 's2'] } },
    { kind: 'capturesDeleted', ids: ['s1'] },
    { selection: { kind: 'checked', ids: ['s2'] } },
  ],
  [
    'the last checked capture deleted clears it',
    { selection: { kind: 'checked', ids: ['s1'] } },
    { kind: 'capturesDeleted', ids: ['s1', 's3'] },
    { selection: null },
  ],
  ['deleted captures keep a country', {}, { kind: 'capturesDeleted', ids: ['s1'] }, {}],
];

describe('workspace navigation', () => {
  it.each(cases)('%s', (_name, before, action, changes) => {
    const state = { ...start, ...before };
    expect(perform(state, action)).toEqual({ ...state, ...changes });
  });

  it.each(cases)('says whether %s puts the selection away', (_name, before, action, changes) => {
    const state = { ...start, ...before };
    const cleared = 'selection' in changes && changes.selection === null;
    // Clearing an already empty selection counts too: the one-pane mode leaves the preview either way.
    expect(clearsSelection(state, action)).toBe(cleared && action.kind !== 'capturesDeleted');
    expect(clearsSelection({ ...state, selection: null }, action)).toBe(clearsSelection(state, action));
  });

  it('keeps an unchanged selection the same object, so that what follows it does not run again', () => {
    const state = { ...start, selection: { kind: 'checked', ids: ['s1'] } as Selection };
    expect(perform(state, { kind: 'capturesDeleted', ids: ['s2'] }).selection).toBe(state.selection);
    expect(perform(state, { kind: 'chooseStage', stage: 'grid' }).selection).toBe(state.selection);
  });

  it.each([
    [{}, 'canvas'],
    [onSnapshots, 'snapshots'],
    [onInfrastructure, 'infrastructure'],
    [{ snapshotsTab: 'infrastructure' } as Partial<Navigation>, 'canvas'],
  ])('edits the search of the screen on show (%j)', (before, field) => {
    expect(searchField({ ...start, ...before })).toBe(field);
  });
});
