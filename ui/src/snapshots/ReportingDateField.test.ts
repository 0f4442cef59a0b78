// @vitest-environment jsdom
import { act, createElement, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ReportingDateField } from './ReportingDateField';
import { mount } from '../test-support/dom';
import { formatDay } from '../energy/formats';

function mountField(initial: string, change = vi.fn()) {
  function Host() {
    const [value, setValue] = useState(initial);
    return createElement(ReportingDateField, {
      label: 'History',
      value,
      min: '2025-01-01',
      max: '2026-03-10',
      change: (text: string) => {
        change(text);
        setValue(text);
      },
    });
  }
  return mount(createElement(Host));
}

const query = (host: HTMLElement, selector: string) => host.querySelector<HTMLElement>(selector)!;

afterEach(() => {
  document.body.innerHTML = '';
});

describe('reporting-date field', () => {
  it('rewrites a parsable day on blur and shows it as the page writes days', () => {
    const change = vi.fn();
    const host = mountField('31/01/2026', change);
    const input = query(host, 'input') as HTMLInputElement;
    expect(input.value).toBe('31 Jan 2026');
    act(() => input.focus());
    act(() => input.blur());
    expect(change).toHaveBeenLastCalledWith('2026-01-31');
    expect(input.value).toBe('31 Jan 2026');
  });

  it('leaves text it cannot read alone', () => {
    const change = vi.fn();
    const host = mountField('31-01-2026', change);
    act(() => query(host, 'input').focus());
    act(() => query(host, 'input').blur());
    expect(change).not.toHaveBeenCalled();
  });

  it.each([
    ['2026-01-31', '2026-01', '2026-01-31'],
    ['2024-05-01', '2026-03', '2026-03-10'],
    ['', '2026-03', '2026-03-10'],
  ])('opens %j on its month and picks a day', (typed, month, stop) => {
    const host = mountField(typed);
    act(() => query(host, 'button[aria-label="Choose History date"]').click());
    const popup = query(host, '[role="dialog"][aria-label="History date"]');
    expect(query(popup, 'table').dataset.month).toBe(month);
    expect((query(popup, 'select[aria-label="History year"]') as HTMLSelectElement).value).toBe(month.slice(0, 4));
    const tabbable = [...popup.querySelectorAll<HTMLButtonElement>('button[data-day]')].filter(
      (button) => button.tabIndex === 0,
    );
    expect(tabbable.map((button) => button.dataset.day)).toEqual([stop]);
    act(() => query(popup, `button[data-day="${month}-02"]`).click());
    expect((query(host, 'input') as HTMLInputElement).value).toBe(formatDay(`${month}-02`));
    expect(host.querySelector('[role="dialog"]')).toBeNull();
  });

  it('keeps days after max out of reach', () => {
    const host = mountField('2026-03-01');
    act(() => query(host, 'button[aria-label="Choose History date"]').click());
    expect((query(host, 'button[data-day="2026-03-11"]') as HTMLButtonElement).disabled).toBe(true);
    expect((query(host, 'button[aria-label="Next month"]') as HTMLButtonElement).disabled).toBe(true);
  });
});
