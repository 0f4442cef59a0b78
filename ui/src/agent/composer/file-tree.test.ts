import { describe, expect, it } from 'vitest';
import type { LibraryItem } from '../../library/schema';
import { toggleFolder, treeRows } from './file-tree';

const item = (id: string, kind: string, title: string) => ({ id, kind, title, project: 'p', body: '' }) as unknown as LibraryItem;
const items = [item('a', 'source', 'prices.csv'), item('b', 'source', 'deep.pdf'), item('c', 'deliverable', 'note.md'), item('d', 'chat', 'Chat'), item('e', 'source', 'loose')];
const paths = { a: 'Sources/prices.csv', b: 'Sources/2026/deep.pdf', c: 'Deliverables/note.md', d: 'Sessions/c.json' };

const names = (rows: ReturnType<typeof treeRows>) => rows.map((row) => (row.kind === 'folder' ? `${row.name}/` : row.item.title));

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
});
