// @vitest-environment jsdom
import { act, createElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { byText, mount } from '../test-support/dom';
import { wriSource } from './attributions';
import { buildInventory } from './inventory-state';
import type { Change } from './schema';
import { changeOf, record } from './test-records';
import type { Inventory } from './use-inventory';

vi.mock('../bridge/bridge', () => ({ invoke: vi.fn(), desktopMode: false }));

const { InfrastructureDatabase } = await import('./InfrastructureDatabase');
const { AssetPreview } = await import('./AssetPreview');

const dixenceAndWindpark = [
  record('jrc-hydro:H1', { name: 'Dixence', source: 'JRC' }),
  record('wri-gppd:G1', { name: 'Windpark', source: 'WRI' }),
];

function inventoryOf(changes: Change[], main = dixenceAndWindpark): Inventory {
  const data = buildInventory({ main, offshoreWind: [], planning: [] }, { emodnetWind: true, repd: true }, changes);
  return { ...data, loaded: true, error: '', busy: false, decide: vi.fn(async () => undefined), retry: vi.fn() };
}

const moveDixence = changeOf('c1', record('jrc-hydro:H1', { name: 'Dixence', source: 'JRC', coordinates: [7.5, 46] }), {
  state: 'pending',
  reason: 'Moved to the dam.',
});
const addFarm = changeOf(
  'c2',
  record('wri-gppd:NEW', { name: 'Newfarm', source: 'WRI', sourceUrl: 'javascript:alert(1)' }),
  { state: 'pending' },
);

describe('infrastructure database panel', () => {
  it('shows proposals with their diff and reviews through decide', () => {
    const inventory = inventoryOf([moveDixence, addFarm]);
    const host = mount(createElement(InfrastructureDatabase, { inventory, query: '', browse: vi.fn() }));
    expect(host.querySelector('section[aria-label="Proposed changes"] h4')?.textContent).toBe('Proposed changes 2');
    const card = host.querySelector<HTMLElement>('article[aria-label="Dixence"]')!;
    expect(card.textContent).toContain('Update record');
    expect([...card.querySelectorAll('tbody tr')].map((row) => row.textContent)).toEqual([
      'Longitude, latitude10, 527.5, 46',
    ]);
    act(() => byText(card, 'button', 'Accept change').click());
    expect(inventory.decide).toHaveBeenCalledWith('c1', true);
    // An agent's evidence that is not https stays text.
    const added = host.querySelector<HTMLElement>('article[aria-label="Newfarm"]')!;
    expect(added.textContent).toContain('Add record');
    expect(added.querySelector('a')).toBeNull();
  });

  it('hides unrelated proposals and editions when searching for a source', () => {
    const host = mount(
      createElement(InfrastructureDatabase, {
        inventory: inventoryOf([moveDixence, addFarm]),
        query: 'jrc',
        browse: vi.fn(),
      }),
    );
    expect(
      [...host.querySelectorAll('section[aria-label="Proposed changes"] article')].map((card) =>
        card.getAttribute('aria-label'),
      ),
    ).toEqual(['Dixence']);
    expect(
      [...host.querySelectorAll('section[aria-label="Source editions"] article button')].map(
        (button) => button.textContent,
      ),
    ).toEqual(['Browse JRC · Hydro']);
  });

  it('tells apart the kinds one edition holds, and browses each alone', () => {
    const inventory = inventoryOf(
      [],
      [
        record('scigrid:S1', { name: 'Etzel', source: 'SciGRID Gas', kind: 'storage' }),
        record('scigrid:L1', { name: 'Wilhelmshaven', source: 'SciGRID Gas', kind: 'lng' }),
      ],
    );
    const browse = vi.fn();
    const host = mount(createElement(InfrastructureDatabase, { inventory, query: '', browse }));
    const cards = [...host.querySelectorAll('section[aria-label="Source editions"] article')];
    expect(cards.map((card) => card.querySelector('h5')?.textContent)).toEqual(['Gas storage', 'LNG projects']);
    act(() => byText(cards[1] as HTMLElement, 'button', 'Browse SciGRID Gas · LNG').click());
    expect(browse).toHaveBeenCalledWith(expect.stringMatching(/^SciGRID Gas .* LNG projects$/));
  });

  it('credits a built-in edition with its licence link and what was changed', () => {
    const inventory = inventoryOf(
      [],
      [record('scigrid:S1', { name: 'Etzel', source: 'SciGRID Gas', kind: 'storage' })],
    );
    const host = mount(createElement(InfrastructureDatabase, { inventory, query: '', browse: vi.fn() }));
    const credit = host.querySelector<HTMLElement>('section[aria-label="Source editions"] .inventory-attribution')!;
    expect(credit.textContent).toContain('SciGRID_gas IGGIELGN, DLR Institute of Networked Energy Systems, CC BY 4.0');
    expect(credit.querySelector('a')?.getAttribute('href')).toBe('https://creativecommons.org/licenses/by/4.0/');
    expect(credit.textContent).toContain('Changed by Ampora: ');
    const preview = mount(
      createElement(AssetPreview, {
        asset: inventory.byId.get('scigrid:S1')!,
        original: inventory.byId.get('scigrid:S1')!,
        changes: [],
        contextDay: '2026-12-01',
      }),
    );
    expect(preview.querySelector('.inventory-attribution a')?.textContent).toContain('CC BY 4.0');
    expect(host.querySelector('.inventory-notes')).toBeNull();
  });

  it("says in numbers how thin the WRI copy's wind and solar are, on its edition and its records", () => {
    const farm = record('wri-gppd:W1', { name: 'Windpark', source: wriSource });
    const data = buildInventory(
      { main: [farm], offshoreWind: [], planning: [] },
      { emodnetWind: true, repd: true },
      [],
    );
    const inventory = {
      ...data,
      loaded: true,
      error: '',
      busy: false,
      decide: vi.fn(async () => undefined),
      retry: vi.fn(),
    };
    const host = mount(createElement(InfrastructureDatabase, { inventory, query: '', browse: vi.fn() }));
    expect(host.querySelector('section[aria-label="Source editions"] .inventory-notes')?.textContent).toContain(
      '0.32× of Europe’s wind capacity and 0.24× of its solar',
    );
    const preview = mount(
      createElement(AssetPreview, { asset: farm, original: farm, changes: [], contextDay: '2026-12-01' }),
    );
    expect(preview.querySelector('.inventory-notes')?.textContent).toContain('far from complete');
  });

  it('moves a dismissed proposal to the review history', () => {
    const dismissed = { ...addFarm, state: 'dismissed' as const, reviewedAt: '2026-12-02T10:00:00Z' };
    const host = mount(
      createElement(InfrastructureDatabase, { inventory: inventoryOf([dismissed]), query: '', browse: vi.fn() }),
    );
    expect(host.textContent).toContain('No changes await review.');
    expect(host.querySelector('section[aria-label="Review history"] article')?.getAttribute('aria-label')).toBe(
      'Newfarm Dismissed',
    );
  });
});

describe('asset preview', () => {
  it('shows an accepted addition as a project record and an edit against its original', () => {
    const added = changeOf('c2', record('wri-gppd:NEW', { name: 'Newfarm', technology: 'Reservoir hydro' }), {
      reviewedAt: '2026-12-02T10:00:00Z',
    });
    const host = mount(
      createElement(AssetPreview, { asset: added.asset, original: null, changes: [added], contextDay: '2026-12-01' }),
    );
    expect(host.textContent).toContain('Added in this project');
    expect(host.textContent).toContain('Revision 1');
    expect(host.textContent).toContain('Project record');

    const edit = changeOf('c3', record('jrc-hydro:H1', { name: 'Renamed' }), { reviewedAt: '2026-12-02T10:00:00Z' });
    const edited = mount(
      createElement(AssetPreview, {
        asset: edit.asset,
        original: record('jrc-hydro:H1', { name: 'Dixence' }),
        changes: [edit],
        contextDay: '2026-12-01',
      }),
    );
    expect(edited.textContent).toContain('Edited in this project');
    expect(edited.textContent).toContain('Original source record');
    expect(edited.textContent).toContain('Dixence · Germany');
  });
});
