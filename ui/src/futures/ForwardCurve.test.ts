// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { baseline, trades } from './fixtures';
import { ForwardCurve } from './ForwardCurve';
import { mount } from '../test-support/dom';

function showCurve(baseline: Parameters<typeof ForwardCurve>[0]['baseline'] = null) {
  const host = mount(createElement(ForwardCurve, { trades, market: 'TTF Natural Gas', baseline }));
  const svg = host.querySelector('svg')!;
  const press = (key: string) => act(() => svg.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
  const tip = () => host.querySelector('.forward-tip')?.textContent ?? null;
  return { host, press, tip };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('reading the forward curve', () => {
  it('steps through the curve with the keys and wraps around', () => {
    const { press, tip } = showCurve();
    press('ArrowRight');
    expect(tip()).toContain('48.966 EUR/MWh1 Nov 2026 – 10 Nov 2026Implied · Nov 2026 less Wed 11 Nov 2026');
    press('ArrowRight');
    expect(tip()).toContain('80.00 EUR/MWh11 Nov 2026Traded · Wed 11 Nov 2026');
    press('End');
    expect(tip()).toContain('47.00 EUR/MWh1 Jan 2027 – 31 Jan 2027Traded · Jan 2027');
    press('ArrowDown');
    expect(tip()).toContain('1 Nov 2026 – 10 Nov 2026');
    press('ArrowUp');
    expect(tip()).toContain('Jan 2027');
    press('Escape');
    expect(tip()).toBeNull();
  });

  it('compares with an earlier day', () => {
    const { host, press, tip } = showCurve(baseline);
    press('End');
    expect(tip()).toContain('29 Oct 2026 · 46.00 · Change +1.00');
    press('Home');
    expect(tip()).toContain('29 Oct 2026 · No curve');
    expect(host.textContent).toContain(
      'Largest changes since 29 Oct 2026: Jan 2027 +1.00. 1 of 3 contracts traded on both days.',
    );
    expect(host.querySelector('svg')!.getAttribute('aria-description')).toContain(
      'A thin grey line shows the curve on 29 Oct 2026. ',
    );
  });
});

describe('pointing at the forward curve', () => {
  // A hundred and forty pointer moves, each rendered: a loaded machine can take seconds over them.
  it('says when no contract covers the day under the pointer', () => {
    const { host, tip } = showCurve();
    const svg = host.querySelector('svg')!;
    const seen = new Set<string>();
    for (let x = 50; x < 620; x += 4) {
      act(() => svg.dispatchEvent(new MouseEvent('pointermove', { clientX: x, bubbles: true })));
      const text = tip();
      if (text?.startsWith('No reading')) seen.add(text.replace(/^No reading(\d+ \w+ \d{4}).*$/, '$1'));
    }
    // The axis opens on the trade day, 30 Oct, before the first delivery; December has no contract.
    expect(seen.has('30 Oct 2026')).toBe(true);
    expect([...seen].some((day) => day.endsWith('Dec 2026'))).toBe(true);
    expect([...seen].every((day) => /(30|31) Oct 2026|Dec 2026/.test(day))).toBe(true);
    expect(tip() ?? '').not.toContain('No reading');
  }, 20_000);
});
