// @vitest-environment jsdom
import { createElement } from 'react';
import { describe, expect, it } from 'vitest';
import { mount } from '../test-support/dom';
import { CapacityKey, PhaseLegend } from './MapKeys';

describe('map keys', () => {
  it('lists the reference circles and the planning note only with a planning group in view', () => {
    const key = mount(createElement(CapacityKey, { largest: 3_400, planningShown: false }));
    expect([...key.querySelectorAll('.inventory-key-value')].map((value) => value.textContent)).toEqual([
      '20 MW',
      '200 MW',
      '3.4 GW',
    ]);
    expect(key.textContent).not.toContain('Planning groups');
    expect(mount(createElement(CapacityKey, { largest: 3_400, planningShown: true })).textContent).toContain(
      'Planning groups add every status',
    );
  });

  it('shows the offshore-wind phases with their counts, and nothing without them', () => {
    expect(
      mount(
        createElement(PhaseLegend, {
          phases: [
            ['Production', 3],
            ['Planned', 1],
          ],
        }),
      ).textContent,
    ).toBe('Offshore windProduction 3Planned 1');
    expect(mount(createElement(PhaseLegend, { phases: [] })).textContent).toBe('');
  });

  it('counts the closed plants in view beside the phases or alone', () => {
    expect(mount(createElement(PhaseLegend, { phases: [['Production', 3]], closed: 47 })).textContent).toBe(
      'Offshore windProduction 3Closed plants 47',
    );
    expect(mount(createElement(PhaseLegend, { phases: [], closed: 2 })).textContent).toBe('Closed plants 2');
  });
});
