import { describe, expect, it } from 'vitest';
import {
  actionLabel,
  archiveConfirmation,
  deleteBlockedNote,
  deleteConfirmation,
  deleteLabel,
  type ActionScope,
} from './action-texts';
import { row } from './fixtures';

const live = row('a', { requestedDate: '2026-03-05' });
const live2 = row('b', { requestedDate: '2026-03-05' });
const old = row('c', { requestedDate: '2026-03-05', archived: true });
const old2 = row('d', { requestedDate: '2026-03-05', archived: true });
const day: ActionScope = { kind: 'day', date: '2026-03-05' };
const tail = 'Files linked by saved chats or deliverables are kept. This action cannot be undone.';

describe('snapshot action texts', () => {
  it.each<[ActionScope, number, string]>([
    [{ kind: 'checked' }, 3, 'Archive selected'],
    [{ kind: 'single' }, 1, 'Archive snapshot'],
    [day, 1, 'Archive 1 snapshot'],
    [day, 2, 'Archive 2 snapshots'],
  ])('labels archive for %j', (scope, n, label) => {
    expect(actionLabel('Archive', scope, n)).toBe(label);
  });

  it('confirms archiving the capture in use', () => {
    expect(archiveConfirmation(2)).toBe(
      '2 snapshots will be archived. This includes the snapshot in use. It will stay open. You can restore it from Archived.',
    );
  });

  it.each<[string, ReturnType<typeof row>[], ActionScope, string, string]>([
    [
      'checked mixed rows',
      [live, old, live2],
      { kind: 'checked' },
      'Delete selected',
      `Permanently delete 3 snapshots from this selection? 1 snapshot already archived. ${tail}`,
    ],
    [
      'a single row',
      [live],
      { kind: 'single' },
      'Delete snapshot',
      `Permanently delete 1 snapshot saved 10 Mar 2026 · 08:00 UTC? ${tail}`,
    ],
    [
      'a single archived row',
      [old],
      { kind: 'single' },
      'Delete archived snapshot',
      `Permanently delete 1 archived snapshot saved 10 Mar 2026 · 08:00 UTC? ${tail}`,
    ],
    [
      'an archived day',
      [old, old2],
      day,
      'Delete 2 archived snapshots',
      `Permanently delete 2 archived snapshots for 5 Mar 2026? ${tail}`,
    ],
    ['a day', [live, live2], day, 'Delete 2 snapshots', `Permanently delete 2 snapshots for 5 Mar 2026? ${tail}`],
  ])('delete of %s', (_name, rows, scope, label, text) => {
    expect(deleteLabel(rows, scope)).toBe(label);
    expect(deleteConfirmation(rows, scope)).toBe(text);
  });

  it.each<[string, ReturnType<typeof row>[], string | null]>([
    ['the capture in use', [live, live2], 'Open another snapshot before deleting the one in use.'],
    ['the bundled capture', [row('e', { bundled: true })], 'The bundled offline snapshot is protected.'],
    ['other captures', [live2, old], null],
  ])('refuses deleting %s', (_name, rows, note) => {
    expect(deleteBlockedNote(rows, live.id)).toBe(note);
  });
});
