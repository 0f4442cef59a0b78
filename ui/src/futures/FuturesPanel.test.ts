import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { EnergySnapshot } from '../energy/schema';
import { registerSearchUrl } from './ContractTable';
import { trade } from './fixtures';
import { FuturesPanel } from './FuturesPanel';

const trades = [
  trade('Month', '2026-11-01', 50, 'DE000A000001'),
  trade('Day', '2026-11-11', 80, 'DE000A000002'),
  trade('Month', '2026-11-01', 90, 'DE000A000003', { product: 'EEX Alpha Power Base Month Future' }),
];

function snapshot(fields: Partial<EnergySnapshot> = {}): EnergySnapshot {
  return { capturedAt: '2026-10-30T17:00:00Z', countries: [], sources: [], eexTrades: trades, ...fields };
}

function render(value: EnergySnapshot, defaultView: 'curve' | 'table' = 'curve'): string {
  return renderToStaticMarkup(createElement(FuturesPanel, { snapshot: value, defaultView }));
}

describe('the futures view', () => {
  it('opens on the TTF curve with its notes', () => {
    const html = render(snapshot());
    expect(html).toContain('EEX futures');
    expect(html).toContain('Trading day · 30 Oct 2026');
    expect(html).toContain('<option value="TTF Natural Gas" selected="">TTF Natural Gas</option>');
    expect(html).toContain('A dashed step is implied');
    expect(html).toContain(
      'TTF Natural Gas forward curve. 2 contracts with delivery from 1 Nov 2026 to 30 Nov 2026. Last reported trades from 50.00 to 80.00 EUR/MWh. Use the arrow keys',
    );
    expect(html).toContain('15-minute delay · Order-book trades · Noncommercial use');
    expect(html).not.toContain('Compare with trading day');
  });

  it('lists the trades in the table view', () => {
    const html = render(snapshot(), 'table');
    expect(html).toContain('<td>11 Nov 2026</td><td>80 EUR/MWh</td><td title="2026-10-30T15:04:05Z">15:04:05</td>');
    expect(html).toContain('title="EEX TTF Natural Gas Day Future · Physical settlement"');
  });

  it.each([
    [
      snapshot({ eexTrades: [] }),
      'This installation has no futures source, so this snapshot has no EEX trades. If a source of EEX trades is configured for your build, turn on “EEX · Gas and power futures” under Data sources in Settings and capture a day.',
    ],
    [
      snapshot({
        eexTrades: [],
        feedResults: [{ key: 'eex', status: 'unavailable', detail: 'The exchange did not answer.', outcome: 'error' }],
      }),
      'The exchange did not answer.',
    ],
    [
      snapshot({
        eexTrades: [trade('BoM', '2026-11-01', 1, 'DE000A000004', { product: 'EEX TTF Natural Gas Balance' })],
      }),
      'This market has no contracts to plot.',
    ],
  ])('says why nothing is drawn', (value, text) => {
    expect(render(value)).toContain(text);
  });

  it('links a contract to the register search for its ISIN', () => {
    const url = new URL(registerSearchUrl('DE000A000001'));
    expect(url.pathname).toBe('/solr/esma_registers_firds/select');
    expect([...url.searchParams]).toEqual([
      ['q', 'DE000A000001'],
      ['rows', '1'],
      ['wt', 'json'],
    ]);
  });
});
