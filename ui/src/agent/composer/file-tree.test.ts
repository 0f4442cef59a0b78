import { describe, expect, it } from 'vitest';
import type { LibraryItem } from '../../library/schema';
import { folderLabel, toggleFolder, treeRows } from './file-tree';

const item = (id: string, kind: string, title: string) =>
  ({ id, kind, title, project: 'p', body: '' }) as unknown as LibraryItem;
const items = [
  item('a', 'source', 'prices.csv'),
  item('b', 'source', 'deep.pdf'),
  item('c', 'deliverable', 'note.md'),
  item('d', 'chat', 'Chat'),
  item('e', 'source', 'loose'),
];
const paths = { a: 'Sources/prices.csv', b: 'Sources/2026/deep.pdf', c: 'Deliverables/note.md', d: 'Sessions/c.json' };

const names = (rows: ReturnType<typeof treeRows>) =>
  rows.map((row) => (row.kind === 'folder' ? `${row.name}/` : row.item.title));

describe('file picker tree', () => {
  it('opens top-level folders, keeps deeper ones closed and leaves chats out', () => {
    const rows = treeRows(items, paths, '', new Set());
    expect(names(rows)).toEqual(['Deliverables/', 'note.md', 'Sources/', '2026/', 'loose', 'prices.csv']);
    const folder = rows.find((row) => row.kind === 'folder' && row.path === 'Sources/2026')!;
    expect(names(treeRows(items, paths, '', toggleFolder(new Set(), folder as never)))).toContain('deep.pdf');
  });

  it('opens every folder while searching over title and path', () => {
    expect(names(treeRows(items, paths, '2026', new Set()))).toEqual(['Sources/', '2026/', 'deep.pdf']);
    expect(treeRows(items, paths, 'nothing', new Set())).toEqual([]);
  });

  it('tells items of one folder with the same title apart by their file names', () => {
    const countries = [item('x', 'source', 'Austria'), item('y', 'source', 'Austria'), item('z', 'source', 'Belgium')];
    const places = {
      x: 'Sources/Captures/AT-2026-12-16.json',
      y: 'Sources/Captures/AT-2026-12-17.json',
      z: 'Sources/Captures/BE-2026-12-17.json',
    };
    const labels = treeRows(countries, places, 'captures', new Set()).flatMap((row) =>
      row.kind === 'item' ? [row.label] : [],
    );
    expect(labels).toEqual(['Austria · AT-2026-12-16.json', 'Austria · AT-2026-12-17.json', 'Belgium']);
  });

  it.each([
    ['2026-12-02T17-00-18.182000000Z', '2 Dec 2026 · 17:00 UTC'],
    ['day-2026-12-18-2026-12-20T10-05-00Z', '18 Dec 2026 · saved 20 Dec 2026 · 10:05 UTC'],
    ['Captures', 'Captures'],
    ['2026-12-02', '2026-12-02'],
  ])('names the capture folder %s as the page writes times', (name, label) => {
    expect(folderLabel(name)).toBe(label);
  });
});
