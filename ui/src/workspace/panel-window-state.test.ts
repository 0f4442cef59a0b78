import { describe, expect, it } from 'vitest';
import type { Pane } from '../layout/panes';
import type { PanelWindow } from './panel-windows';
import {
  noPanelWindows,
  performPanels,
  reconcileStep,
  type PanelWindowAction,
  type PanelWindowState,
  type ReconcileStep,
} from './panel-window-state';

const popup = (pane: Pane, label = `pane-${pane}`) => ({ pane, label }) as PanelWindow;
const showing = (...shown: Pane[]) => ({
  canvas: false,
  item: false,
  chat: false,
  deliverables: false,
  visualization: false,
  ...Object.fromEntries(shown.map((pane) => [pane, true])),
});
const state = (changes: Partial<PanelWindowState>): PanelWindowState => ({ ...noPanelWindows, ...changes });

// Tiled: the canvas keeps the main window, chat and deliverables have windows of their own.
const tiled = state({
  primary: 'canvas',
  popups: [popup('chat'), popup('deliverables')],
  shown: showing('canvas', 'chat', 'deliverables'),
});
const floating = state({ popups: [popup('chat', 'floating-chat')], shown: showing('canvas', 'chat') });

describe('the step that brings the windows in line with the panes shown', () => {
  it.each<[string, PanelWindowState, ReconcileStep]>([
    ['nothing without windows', state({ shown: showing('canvas') }), { kind: 'none' }],
    ['nothing while a request runs', { ...tiled, busy: true, shown: showing('chat') }, { kind: 'none' }],
    ['nothing when they agree', tiled, { kind: 'none' }],
    ['a hidden main pane combines', { ...tiled, shown: showing('chat', 'deliverables') }, { kind: 'combine' }],
    [
      'a hidden pane docks its window',
      { ...tiled, shown: showing('canvas', 'chat') },
      { kind: 'dock', label: 'pane-deliverables' },
    ],
    [
      'a hidden floating pane docks',
      { ...floating, shown: showing('canvas') },
      { kind: 'dock', label: 'floating-chat' },
    ],
    [
      'a pane shown while tiled gets a window',
      { ...tiled, shown: showing('canvas', 'chat', 'deliverables', 'item') },
      { kind: 'float', pane: 'item' },
    ],
    [
      'a pane whose opening failed does not',
      { ...tiled, shown: showing('canvas', 'chat', 'deliverables', 'item'), retrying: new Set<Pane>(['item']) },
      { kind: 'none' },
    ],
    [
      'a pane shown beside a floating one stays',
      { ...floating, shown: showing('canvas', 'chat', 'item') },
      { kind: 'none' },
    ],
  ])('%s', (_name, before, step) => {
    expect(reconcileStep(before)).toEqual(step);
  });
});

describe('pane window transitions', () => {
  it.each<[string, PanelWindowState, PanelWindowAction, Partial<PanelWindowState>]>([
    ['a request starts', tiled, { kind: 'busy', busy: true }, { busy: true }],
    [
      'a window opens, its pane no longer retried',
      { ...tiled, retrying: new Set<Pane>(['item']) },
      { kind: 'floated', popup: popup('item') },
      { popups: [...tiled.popups, popup('item')], retrying: new Set() },
    ],
    [
      'the panes tile',
      floating,
      { kind: 'tiled', primary: 'canvas', popups: [popup('chat')] },
      { primary: 'canvas', popups: [popup('chat')] },
    ],
    ['they combine', tiled, { kind: 'combined' }, { primary: null, popups: [] }],
    ['a window docks', tiled, { kind: 'docked', label: 'pane-chat' }, { popups: [popup('deliverables')] }],
    ['an unknown label docks nothing', tiled, { kind: 'docked', label: 'pane-item' }, {}],
    [
      'the main pane swaps with a window',
      tiled,
      { kind: 'swapped', a: 'canvas', b: 'chat' },
      { primary: 'chat', popups: [{ ...popup('chat'), pane: 'canvas' }, popup('deliverables')] },
    ],
    [
      'a window swaps with a pane in the main window',
      floating,
      { kind: 'swapped', a: 'item', b: 'chat' },
      { popups: [{ ...popup('chat', 'floating-chat'), pane: 'item' }] },
    ],
    [
      'another try is asked for',
      { ...tiled, retrying: new Set<Pane>(['item', 'visualization']) },
      { kind: 'retry', pane: 'item' },
      { retrying: new Set<Pane>(['visualization']) },
    ],
    [
      'a pane about to open is marked',
      { ...tiled, shown: showing('canvas', 'chat', 'deliverables', 'item') },
      { kind: 'reconciled' },
      { retrying: new Set<Pane>(['item']) },
    ],
    [
      'a hidden pane is no longer marked',
      { ...tiled, retrying: new Set<Pane>(['item']) },
      { kind: 'reconciled' },
      { retrying: new Set() },
    ],
    [
      'marks stay while a window docks',
      { ...tiled, shown: showing('canvas', 'chat'), retrying: new Set<Pane>(['item']) },
      { kind: 'reconciled' },
      {},
    ],
    ['marks stay while busy', { ...tiled, busy: true, retrying: new Set<Pane>(['item']) }, { kind: 'reconciled' }, {}],
  ])('%s', (_name, before, action, changes) => {
    expect(performPanels(before, action)).toEqual({ ...before, ...changes });
  });

  it.each<[string, PanelWindowState, PanelWindowAction]>([
    ['busy as it was', tiled, { kind: 'busy', busy: false }],
    ['the same panes shown', tiled, { kind: 'shown', shown: tiled.shown }],
    ['a settled reconciliation', { ...tiled, retrying: new Set<Pane>(['chat']) }, { kind: 'reconciled' }],
  ])('leaves the state itself when nothing changes: %s', (_name, before, action) => {
    expect(performPanels(before, action)).toBe(before);
  });
});
