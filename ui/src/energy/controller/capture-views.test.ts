// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CaptureStatusStrip } from './CaptureStatusStrip';
import { SnapshotAgeBadge } from './SnapshotAgeBadge';
import { mount } from '../../test-support/dom';

const idle = { pending: false, progress: '', series: '', notice: '', error: '' };

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('capture status strip', () => {
  it('counts the elapsed time while a capture runs', () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const state = {
      ...idle,
      pending: true,
      progress: 'Requesting 1 Dec 2026',
      series: 'ENTSO-E · 3/40 series checked',
      capture: { started: 1_000_000, latest: false },
    };
    const host = mount(createElement(CaptureStatusStrip, { state, onRetry: vi.fn(), onDismiss: vi.fn() }));
    expect(host.querySelector('[role="status"]')!.textContent).toBe(
      'Requesting 1 Dec 2026 · ENTSO-E · 3/40 series checked',
    );
    act(() => vi.advanceTimersByTime(65_000));
    expect(host.querySelector('[aria-label="Capture elapsed time"]')!.textContent).toBe('1:05');
    expect(host.textContent).toContain('Keep Ampora open.');
    expect(host.querySelector('[aria-label="Dismiss capture status"]')).toBeNull();
  });

  it('offers Retry after a failed latest capture, and the way to the list', () => {
    const onRetry = vi.fn();
    const onView = vi.fn();
    const state = { ...idle, error: 'Could not refresh market data. offline', capture: { started: 0, latest: true } };
    const host = mount(createElement(CaptureStatusStrip, { state, onRetry, onView, onDismiss: vi.fn() }));
    const buttons = [...host.querySelectorAll('button')];
    expect(buttons.map((button) => button.textContent || button.getAttribute('aria-label'))).toEqual([
      'View snapshots',
      'Retry',
      'Dismiss capture status',
    ]);
    act(() => buttons[1].click());
    expect(onRetry).toHaveBeenCalled();
  });

  it('is absent without a capture', () => {
    const host = mount(
      createElement(CaptureStatusStrip, { state: { ...idle, capture: null }, onRetry: vi.fn(), onDismiss: vi.fn() }),
    );
    expect(host.innerHTML).toBe('');
  });
});

describe('snapshot age badge', () => {
  const capturedAt = '2026-12-01T09:30:00Z';
  const saved = Date.parse(capturedAt);

  it.each([
    [saved + 18_000_000, null],
    [saved + 18_000_001, 'Saved 5 h ago. Saved 1 Dec 2026 · 09:30 UTC.'],
  ])('at %d is labelled %j', (now, label) => {
    const host = mount(
      createElement(SnapshotAgeBadge, { capturedAt, now, desktop: true, disabled: false, onRefresh: vi.fn() }),
    );
    expect(host.querySelector('.age-badge-text')?.getAttribute('aria-label') ?? null).toBe(label);
  });

  it('cannot refresh outside the desktop program', () => {
    const host = mount(
      createElement(SnapshotAgeBadge, {
        capturedAt,
        now: saved + 36_000_000,
        desktop: false,
        disabled: false,
        onRefresh: vi.fn(),
      }),
    );
    const button = host.querySelector('button')!;
    expect(button.disabled).toBe(true);
    expect(button.title).toBe('Open Ampora on desktop to get the latest data.');
  });
});
