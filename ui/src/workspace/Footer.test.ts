// @vitest-environment jsdom
// The footer's texts: each status row keeps its label apart from its value, the library's folder wraps only
// after a "/", and Break says what it does as a tooltip too.
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flush, mount } from '../test-support/dom';

const root = '/home/ana/.local/share/com.tarnell.ampora/Library';
vi.mock('../bridge/bridge', () => ({ invoke: vi.fn(), desktopMode: false, invokeUnlessUnchanged: vi.fn() }));
vi.mock('../library/library', () => ({
  library: { reload: vi.fn(async () => undefined) },
  useLibrarySnapshot: () => ({ root, projects: [], items: [], issues: {} }),
}));

const { Footer } = await import('./Footer');
const shown = { canvas: true, item: false, chat: true, deliverables: false, visualization: false };
const all = { canvas: true, item: true, chat: true, deliverables: true, visualization: true };
const none = { canvas: false, item: false, chat: false, deliverables: false, visualization: false };

function footer() {
  return mount(
    createElement(Footer, {
      listed: all,
      shown,
      disabled: none,
      onToggle: () => undefined,
      buildLabel: 'Local workspace',
      countries: '3 countries',
      captureLine: 'Saved 25 Dec 2026 · 05:18 UTC',
      desktop: true,
      onSettings: () => undefined,
      review: null,
      windows: { detached: false, busy: false, visibleCount: 2, onBreak: () => undefined, onCombine: () => undefined },
    }),
  );
}

afterEach(() => document.body.replaceChildren());

describe('the footer', () => {
  it('keeps each status label apart from its value and breaks the library folder only after a slash', async () => {
    footer();
    const trigger = document.querySelector<HTMLElement>('.system-status-trigger')!;
    await act(async () => trigger.click());
    await flush();
    const rows = [...document.querySelectorAll('.system-status .settings-status-row')].map((row) => row.textContent);
    expect(rows).toEqual(['Claude Code Desktop only', 'Codex Desktop only']);
    const path = document.querySelector('.system-status-root')!;
    expect(path.textContent).toBe(root);
    expect([...path.querySelectorAll('.system-status-root-part')].map((part) => part.textContent)).toEqual([
      '/',
      'home/',
      'ana/',
      '.local/',
      'share/',
      'com.tarnell.ampora/',
      'Library',
    ]);
    expect(path.querySelectorAll('wbr')).toHaveLength(6);
  });

  it('gives Break its sentence as a tooltip', () => {
    const host = footer();
    const button = host.querySelector('.pane-break')!;
    expect([button.textContent, button.getAttribute('title')]).toEqual(['Break', 'Break visible panels into windows']);
  });
});
