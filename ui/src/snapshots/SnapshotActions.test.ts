// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { row } from './fixtures';
import { SnapshotActions } from './SnapshotActions';
import { byText, flush, mount } from '../test-support/dom';

const open = row('open', { requestedDate: '2026-03-05' });
const other = row('other', { requestedDate: '2026-03-05' });
const old = row('old', { requestedDate: '2026-03-05', archived: true });

function render(rows: ReturnType<typeof row>[], onAction = vi.fn(async () => true)) {
  const host = mount(
    createElement(SnapshotActions, {
      rows,
      scope: { kind: 'day', date: '2026-03-05' },
      activeId: open.id,
      disabled: false,
      onAction,
    }),
  );
  return { host, onAction };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('snapshot actions', () => {
  it('refuses deleting the capture in use before any command', () => {
    const { host, onAction } = render([open, other]);
    const remove = byText(host, 'button', 'Delete 2 snapshots') as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    expect(remove.title).toBe('Open another snapshot before deleting the one in use.');
    act(() => remove.click());
    expect(onAction).not.toHaveBeenCalled();
  });

  it('refuses deleting the bundled capture', () => {
    const { host } = render([row('b', { bundled: true, requestedDate: '2026-03-05' })]);
    expect((byText(host, 'button', 'Delete 1 snapshot') as HTMLButtonElement).disabled).toBe(true);
    expect(host.textContent).toContain('The bundled offline snapshot is protected.');
  });

  it('confirms archiving the capture in use, and Escape returns to the button', () => {
    const { host, onAction } = render([open, other]);
    act(() => byText(host, 'button', 'Archive 2 snapshots').click());
    expect(host.textContent).toContain('2 snapshots will be archived. This includes the snapshot in use.');
    expect(document.activeElement?.textContent).toBe('Cancel');
    act(() => {
      document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(onAction).not.toHaveBeenCalled();
    expect(document.activeElement?.textContent).toBe('Archive 2 snapshots');
  });

  it('deletes after confirmation and restores at once', async () => {
    const { host, onAction } = render([other, old]);
    act(() => byText(host, 'button', 'Delete 2 snapshots').click());
    expect(host.textContent).toContain('Permanently delete 2 snapshots for 5 Mar 2026? 1 snapshot already archived.');
    act(() => byText(host, 'button', 'Confirm deletion').click());
    await flush();
    expect(onAction).toHaveBeenLastCalledWith({ kind: 'deleteSelected', ids: [other.id, old.id], confirmed: true });
    act(() => byText(host, 'button', 'Restore 1 snapshot').click());
    await flush();
    expect(onAction).toHaveBeenLastCalledWith({ kind: 'restoreSelected', ids: [old.id] });
    act(() => byText(host, 'button', 'Archive 1 snapshot').click());
    await flush();
    expect(onAction).toHaveBeenLastCalledWith({ kind: 'archiveSelected', ids: [other.id] });
  });
});
