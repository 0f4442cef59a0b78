// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import { useArrivedValue, useNavigationCounter } from './use-navigation-counter';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe('navigation counter', () => {
  it('goes up only when a watched value changes', () => {
    const counts: number[] = [];
    function Probe({ watched }: { watched: unknown[] }) {
      counts.push(useNavigationCounter(watched));
      return null;
    }
    const root = createRoot(document.createElement('div'));
    const selection = { kind: 'snapshot', id: 'a' };
    for (const watched of [
      [false, selection],
      [false, selection],
      [true, selection],
      [true, { ...selection }],
      [true, { ...selection }],
    ]) {
      act(() => root.render(createElement(Probe, { watched })));
    }
    expect(counts).toEqual([0, 0, 1, 2, 3]);
  });
});

describe('a value that arrives late', () => {
  it('counts no navigation when it first arrives, and one at each later change', () => {
    const counts: number[] = [];
    function Probe({ root }: { root: string | undefined }) {
      counts.push(useNavigationCounter([useArrivedValue(root)]));
      return null;
    }
    const host = createRoot(document.createElement('div'));
    for (const root of [undefined, undefined, '/library', '/library', '/moved', '/library'])
      act(() => host.render(createElement(Probe, { root })));
    expect(counts).toEqual([0, 0, 0, 0, 1, 2]);
  });
});
