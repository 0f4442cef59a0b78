// Workspace panes as the end-to-end tests reach them: shown through their footer toggles.
import type { Page } from 'playwright-core';

const paneIds: Record<string, string> = {
  Deliverables: 'deliverables',
  Visualization: 'visualization',
  'Item Preview': 'item',
  Agent: 'chat',
};

// The named pane's frame, shown first when it is hidden, and opened by a click on its header when
// it is folded to make room.
export async function showPane(page: Page, name: string) {
  const frame = page.locator(`section.pane-frame[aria-label="${name}"]`);
  if (!(await frame.isVisible())) await page.locator(`#pane-toggle-${paneIds[name]}`).click();
  await frame.waitFor();
  const folded = page.locator(`.workspace-slot[data-folded][data-slot="${paneIds[name]}"]`);
  if (await folded.isVisible()) {
    await frame.locator('.pane-title').click();
    await folded.waitFor({ state: 'detached' });
  }
  return frame;
}

// A saved chat of `project` that attaches the items `ids`, as a row for `library_store_records`: a
// chat's attachment list is where a person opens one of a project's sources.
export function chatAttaching(project: string, title: string, ids: readonly string[]) {
  const id = `disk-item-${crypto.randomUUID()}`;
  return {
    item: { id, project, title, body: '', kind: 'chat' },
    session: { id, provider: 'claude', instructions: '', template: '', attachments: [...ids], messages: [] },
  };
}

// The attached item `title` of the saved chat `chat`, found in the Agent pane (not yet clicked).
export async function attachedItem(page: Page, chat: string, title: string) {
  const pane = await showPane(page, 'Agent');
  await pane.getByRole('region', { name: 'Chats' }).getByRole('button', { name: chat, exact: true }).click();
  await pane.getByText(/attached · preview text$/).click();
  return pane.getByRole('listitem').getByRole('button', { name: title, exact: true });
}
