// @vitest-environment jsdom
import { act, createElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount } from '../test-support/dom';
import { AssetTable } from './AssetTable';
import { record } from './test-records';

vi.mock('../bridge/bridge', () => ({ invoke: vi.fn(), desktopMode: false }));

// The rows come once the table's first frame is painted.
const painted = () => act(() => new Promise<void>((done) => setTimeout(done, 150)));

describe('asset table', () => {
  it("links a built-in record's licence in its source cell without selecting the row", async () => {
    const select = vi.fn();
    const assets = [
      record('scigrid:S1', { name: 'Etzel', source: 'SciGRID Gas', kind: 'storage' }),
      record('x:1', { name: 'Own', source: 'A project source' }),
    ];
    const host = mount(
      createElement(AssetTable, {
        assets,
        editions: 'read',
        editedIds: new Set<string>(),
        rows: 10,
        query: '',
        selectedId: null,
        select,
      }),
    );
    expect(host.querySelector('.inventory-table-head .bar-label')!.textContent).toBe('2 records');
    expect(host.querySelector('tr[data-record]')).toBeNull();
    await painted();
    const [etzel, own] = [...host.querySelectorAll<HTMLElement>('tr[data-record]')];
    const cell = etzel.querySelector<HTMLElement>('td:last-child')!;
    expect(cell.title).toContain('SciGRID_gas IGGIELGN, DLR Institute of Networked Energy Systems, CC BY 4.0');
    const link = cell.querySelector<HTMLAnchorElement>('a')!;
    expect([link.textContent, link.getAttribute('href')]).toEqual([
      'CC BY 4.0',
      'https://creativecommons.org/licenses/by/4.0/',
    ]);
    act(() => link.click());
    expect(select).not.toHaveBeenCalled();
    // A source with no built-in credit has no link.
    expect(own.querySelector('td:last-child a')).toBeNull();
  });

  it.each([
    ['loading', 'Loading records…', ''],
    ['read', '0 records', 'No assets match these filters.'],
  ] as const)('with the editions %s heads the table "%s"', async (editions, head, body) => {
    const host = mount(
      createElement(AssetTable, {
        assets: [],
        editions,
        editedIds: new Set<string>(),
        rows: 10,
        query: '',
        selectedId: null,
        select: () => {},
      }),
    );
    expect(host.querySelector('.inventory-table-head .bar-label')!.textContent).toBe(head);
    // Nothing said of the rows before they come.
    expect(host.querySelector('.inventory-empty')).toBeNull();
    await painted();
    expect(host.querySelector('.inventory-empty')?.textContent ?? '').toBe(body);
  });
});
