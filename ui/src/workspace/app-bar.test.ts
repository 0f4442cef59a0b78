// @vitest-environment jsdom
import { createElement, createRef } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../test-support/dom';
import { AppBar } from './AppBar';
import { AgentContent } from './pane-contents';

afterEach(() => document.body.replaceChildren());

const day = 86_400_000;
const noop = () => undefined;

const now = Date.parse('2026-12-18T12:00:00Z');

function appBar(builtIn: boolean) {
  return mount(
    createElement(AppBar, {
      builtIn,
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
}

describe('the app bar', () => {
  it('puts the snapshot age badge before the "+" menu', () => {
    const host = appBar(false);
    expect(host.querySelector('.age-badge-text')?.textContent).toBe('Saved 3 days ago');
    const order = [...host.querySelector('.appbar')!.children]
      .map((child) =>
        child.classList.contains('age-badge')
          ? 'badge'
          : child.getAttribute('aria-label') === 'Add to Morvane'
            ? '+'
            : null,
      )
      .filter(Boolean);
    expect(order).toEqual(['badge', '+']);
  });

  it('calls the built-in example what it is, never saved', () => {
    const badge = appBar(true).querySelector('.age-badge-text')!;
    expect([badge.textContent, badge.getAttribute('title')]).toEqual([
      'Built-in example',
      'Built-in example snapshot of 15 Dec 2026 · 12:00 UTC: its figures are modelled, not measured.',
    ]);
  });
});

describe('the Agent pane without the energy project', () => {
  it('has no heading of its own besides the pane header', () => {
    const host = mount(createElement(AgentContent, { desktop: true, loading: false, captureLine: 'Board 1 Dec 2026' }));
    expect([...host.querySelectorAll('h1, h2, h3, h4, header')].map((element) => element.textContent)).toEqual([]);
    expect(host.textContent).toContain('Refresh the snapshot to reopen the local project.');
  });
});
