// What a chat has in view: its attachments, what its messages named, and the sources behind the
// project's visualizations among them.
import type { LibraryItem, LibrarySnapshot } from '../../library/schema';
import type { ChatSession } from '../sessions/schema';
import { isFolderItem, isFolderProject } from '../sessions/session-store';

export function sessionContext(
  session: ChatSession,
  project: string,
  snapshot: LibrarySnapshot | null,
  viewItems: readonly LibraryItem[],
  extras: readonly string[] = [],
): string[] {
  const known = new Set(viewItems.map((item) => item.id));
  const folder = isFolderProject(project);
  const ids = new Set(
    session.attachments.filter((id) => !folder || !isFolderItem(id) || snapshot?.paths[id] !== undefined),
  );
  for (const message of session.messages)
    for (const entry of message.context ?? []) if (known.has(entry.id)) ids.add(entry.id);
  for (const id of extras) if (known.has(id)) ids.add(id);
  for (const item of viewItems) {
    if (
      item.kind === 'deliverable' &&
      item.format === 'Visualization' &&
      item.project === project &&
      ids.has(item.id)
    ) {
      for (const source of item.sources) ids.add(source);
    }
  }
  return [...ids];
}
