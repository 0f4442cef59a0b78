// @vitest-environment jsdom
import { createElement, createRef } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../snapshots/test-dom';
import { AppBar } from './AppBar';
import { AgentContent } from './pane-contents';

afterEach(() => document.body.replaceChildren());

const day = 86_400_000;
const noop = () => undefined;

describe('the app bar', () => {
  it('puts the snapshot age badge before the "+" menu', () => {
    const now = Date.parse('2026-12-18T12:00:00Z');
    const host = mount(
      createElement(AppBar, {
        stage: 'grid',
        searchLabel: 'Search Map Grid',
        search: '',
        searchRef: createRef<HTMLInputElement>(),
        projectOpen: true,
        showLayouts: true,
        arrangement: 'right',
        customTree: false,
        shownPanes: ['canvas', 'chat'],
        onSearch: noop,
        onSearchFocus: noop,
        onStage: noop,
        desktop: true,
        loading: false,
        busy: false,
        capturedAt: new Date(now - 3 * day).toISOString(),
        ageNow: now,
        onLatest: noop,
        onSnapshotSources: noop,
        onBrowseDeliverables: noop,
        onShowProjectFolder: noop,
        onArrange: noop,
        onMove: noop,
        panesAway: false,
        tiled: false,
        onStartChat: noop,
        onCreateDeliverable: noop,
      }),
    );
    const order = [...host.querySelector('.appbar')!.children]
      .map((child) => (child.classList.contains('age-badge') ? 'badge' : child.getAttribute('aria-label') === 'Add to Morvane' ? '+' : null))
      .filter(Boolean);
    expect(order).toEqual(['badge', '+']);
  });
});

describe('the Agent pane without the energy project', () => {
  it('has no heading of its own besides the pane header', () => {
    const host = mount(createElement(AgentContent, { desktop: true, loading: false, captureLine: 'Board 1 Dec 2026' }));
    expect([...host.querySelectorAll('h1, h2, h3, h4, header')].map((element) => element.textContent)).toEqual([]);
    expect(host.textContent).toContain('Refresh the snapshot to reopen the local project.');
  });
});
