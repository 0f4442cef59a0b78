import { describe, expect, it } from 'vitest';
import { buildInventory } from './inventory-state';
import { changeOf, record } from './test-records';

const editions = {
  main: [record('jrc-hydro:H1'), record('wri-gppd:G1')],
  offshoreWind: [record('emodnet-wind:W1', { status: 'Production' })],
  planning: [record('repd:1')],
};

describe('inventory state', () => {
  it('drops the records and changes of a switched-off offshore-wind source', () => {
    const pending = changeOf('c1', record('emodnet-wind:W1', { name: 'Renamed' }), { state: 'pending' });
    const on = buildInventory(editions, { emodnetWind: true, repd: true }, [pending]);
    const off = buildInventory(editions, { emodnetWind: false, repd: true }, [pending]);
    expect(on.assets.map((asset) => asset.id)).toContain('emodnet-wind:W1');
    expect(on.pendingCount).toBe(1);
    expect(off.assets.map((asset) => asset.id)).not.toContain('emodnet-wind:W1');
    expect(off.changes).toEqual([]);
    expect(off.pendingCount).toBe(0);
  });

  it('shows a farm the WRI copy also lists once: the offshore record stands for it while that layer is on', () => {
    const farm = record('emodnet-wind:W2', { status: 'Production', details: { standsFor: 'wri-gppd:G1' } });
    const withFarm = { ...editions, offshoreWind: [...editions.offshoreWind, farm] };
    const ids = (emodnetWind: boolean) =>
      buildInventory(withFarm, { emodnetWind, repd: true }, []).assets.map((asset) => asset.id);
    expect(ids(true)).toEqual(['jrc-hydro:H1', 'emodnet-wind:W1', 'emodnet-wind:W2', 'repd:1']);
    expect(ids(false)).toEqual(['jrc-hydro:H1', 'wri-gppd:G1', 'repd:1']);
  });

  it('leaves every WRI row a farm stands for when the WRI copy lists it in parts', () => {
    const parts = [record('wri-gppd:NE'), record('wri-gppd:SW')];
    const farm = record('emodnet-wind:W3', { details: { standsFor: 'wri-gppd:NE, wri-gppd:SW' } });
    const withFarm = { ...editions, main: [...editions.main, ...parts], offshoreWind: [farm] };
    const ids = buildInventory(withFarm, { emodnetWind: true, repd: false }, []).assets.map((asset) => asset.id);
    expect(ids).not.toContain('wri-gppd:NE');
    expect(ids).not.toContain('wri-gppd:SW');
    expect(ids).toContain('emodnet-wind:W3');
  });

  it('adds an accepted new record as a project edit with no original', () => {
    const added = record('wri-gppd:NEW', { name: 'New farm' });
    const state = buildInventory(editions, { emodnetWind: true, repd: true }, [changeOf('c1', added)]);
    expect(state.byId.get('wri-gppd:NEW')?.name).toBe('New farm');
    expect(state.editedIds.has('wri-gppd:NEW')).toBe(true);
    expect(state.originals.has('wri-gppd:NEW')).toBe(false);
  });

  it('keeps the before record of a revision-0 change as the original', () => {
    const before = record('wri-gppd:OLD', { name: 'As proposed against' });
    const after = record('wri-gppd:OLD', { name: 'After' });
    const state = buildInventory(editions, { emodnetWind: true, repd: true }, [changeOf('c1', after, { before })]);
    expect(state.originals.get('wri-gppd:OLD')?.name).toBe('As proposed against');
    expect(state.byId.get('wri-gppd:OLD')?.name).toBe('After');
  });

  it('lays accepted changes over in order and ignores pending and dismissed ones', () => {
    const first = changeOf('c1', record('jrc-hydro:H1', { name: 'First' }));
    const second = changeOf('c2', record('jrc-hydro:H1', { name: 'Second' }), { expected: 1 });
    const dismissed = changeOf('c3', record('jrc-hydro:H1', { name: 'Never' }), { state: 'dismissed', expected: 2 });
    const state = buildInventory(editions, { emodnetWind: true, repd: false }, [first, second, dismissed]);
    expect(state.byId.get('jrc-hydro:H1')?.name).toBe('Second');
    expect(state.originals.get('jrc-hydro:H1')?.name).toBe('jrc-hydro:H1');
    expect(state.assets.some((asset) => asset.id === 'repd:1')).toBe(false);
  });
});
