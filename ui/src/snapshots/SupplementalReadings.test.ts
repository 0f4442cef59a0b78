// @vitest-environment jsdom
import { createElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SupplementalReading } from '../energy/schema';
import { placeName, SupplementalReadings } from './SupplementalReadings';
import { mount } from '../test-support/dom';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('supplemental readings', () => {
  it.each([
    ['energinet', 'DK1', 'Denmark West (DK1)'],
    ['elia', 'BE', 'Belgian control area'],
    ['netzSolar', 'Amprion', 'Amprion control area'],
    ['desnzFuel', 'GB', 'United Kingdom'],
    ['copernicusPecd', 'SE03', 'Sweden · SE03'],
  ] as const)('%s at %s is "%s"', (source, place, name) => {
    expect(placeName({ source, place })).toBe(name);
  });

  it('groups readings and spells out missing and partial values', () => {
    const reading: SupplementalReading = {
      source: 'fingrid',
      place: 'FI',
      metric: 'wind',
      label: 'Wind generation',
      value: null,
      unit: 'MWh',
      day: '2026-03-05',
      basis: 'Hourly energy',
      present: 20,
      expected: 24,
      revisions: [],
      url: 'https://example.org/request',
      termsUrl: 'https://example.org/terms',
      retrievedAt: '2026-03-06T07:30:00Z',
      note: '',
    };
    const host = mount(
      createElement(SupplementalReadings, {
        readings: [reading, { ...reading, metric: 'solar', label: 'Solar', value: 12 }],
      }),
    );
    expect(host.querySelectorAll('h4')).toHaveLength(1);
    expect(host.querySelector('h4')!.textContent).toBe('Fingrid · Finland UTC day 5 Mar 2026');
    expect(host.querySelector('summary')!.textContent).toBe('Wind generation Missing Partial');
    expect(host.textContent).toContain('Hourly energy · 20 of 24 intervals reported');
    expect(host.textContent).toContain('Retrieved 6 Mar 2026 · 07:30 UTC');
  });
});
