// The "@" picker's rows: the project's files (chats aside) as a folder tree built from their library
// paths, filtered by title and path; top-level folders open, and every folder open while searching.
import { distinctTitles } from '../../library/distinct-titles';
import { formatDay, formatTime } from '../../lib/dates';
import type { LibraryItem } from '../../library/schema';

// An item's label is its title, followed by its file name when another item of its folder has the
// same title (three captures' "Austria" rows), so each row can be told apart.
export type TreeRow =
  | { kind: 'folder'; path: string; name: string; depth: number; open: boolean }
  | { kind: 'item'; item: LibraryItem; label: string; depth: number };

const kindFolders: Record<string, string> = { source: 'Sources', chat: 'Sessions', deliverable: 'Deliverables' };

// A capture's folder is named by the time it was saved, after its requested day for a day's capture
// ("day-2026-12-18-2026-12-20T10-00-00.123Z"); it reads as the page writes days and times elsewhere.
const captureFolder = /^(?:day-(\d{4}-\d{2}-\d{2})-)?(\d{4}-\d{2}-\d{2})T(\d{2})-(\d{2})-(\d{2})(?:\.\d{1,9})?Z$/;

export function folderLabel(name: string): string {
  const match = captureFolder.exec(name);
  if (!match) return name;
  const saved = formatTime(`${match[2]}T${match[3]}:${match[4]}:${match[5]}Z`);
  return match[1] ? `${formatDay(match[1])} · saved ${saved}` : saved;
}

function folderOf(item: LibraryItem, paths: Readonly<Record<string, string>>): string {
  const path = paths[item.id];
  if (!path) return kindFolders[item.kind];
  const cut = path.lastIndexOf('/');
  return cut < 0 ? '' : path.slice(0, cut);
}

export function treeRows(
  items: readonly LibraryItem[],
  paths: Readonly<Record<string, string>>,
  query: string,
  opened: ReadonlySet<string>,
): TreeRow[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const matching = items.filter(
    (item) =>
      item.kind !== 'chat' &&
      words.every((word) => `${item.title} ${paths[item.id] ?? ''}`.toLowerCase().includes(word)),
  );
  const byFolder = new Map<string, LibraryItem[]>();
  for (const item of matching) {
    const folder = folderOf(item, paths);
    byFolder.set(folder, [...(byFolder.get(folder) ?? []), item]);
  }
  // Every ancestor of a folder that holds files is a folder row too.
  const folders = new Set<string>();
  for (const folder of byFolder.keys()) {
    const parts = folder.split('/').filter(Boolean);
    for (let end = 1; end <= parts.length; end += 1) folders.add(parts.slice(0, end).join('/'));
  }
  const rows: TreeRow[] = [];
  const searching = words.length > 0;
  const walk = (parent: string, depth: number) => {
    const children = [...folders]
      .filter(
        (folder) =>
          folder.lastIndexOf('/') === (parent ? parent.length : -1) && folder.startsWith(parent ? `${parent}/` : ''),
      )
      .sort();
    for (const folder of children) {
      const open = searching || (depth === 0 ? !opened.has(`-${folder}`) : opened.has(folder));
      rows.push({
        kind: 'folder',
        path: folder,
        name: folderLabel(folder.slice(folder.lastIndexOf('/') + 1)),
        depth,
        open,
      });
      if (open) walk(folder, depth + 1);
    }
    const here = byFolder.get(parent) ?? [];
    const labels = distinctTitles(here, (id) => paths[id]);
    const entries = here.map((item) => ({ item, label: labels.get(item.id) ?? item.title }));
    for (const entry of entries.sort((a, b) => a.label.localeCompare(b.label)))
      rows.push({ kind: 'item', ...entry, depth });
  };
  walk('', 0);
  return rows;
}

// Opening and closing a folder: top-level folders start open, deeper ones closed.
export function toggleFolder(opened: ReadonlySet<string>, row: TreeRow & { kind: 'folder' }): Set<string> {
  const next = new Set(opened);
  const key = row.depth === 0 ? `-${row.path}` : row.path;
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}
