// Workspace panes as the end-to-end tests reach them: shown through their footer toggles.
import type { Page } from 'playwright-core';

const paneIds: Record<string, string> = {
  Deliverables: 'deliverables',
  Visualization: 'visualization',
  'Item Preview': 'item',
  Agent: 'chat',
};

// Waits until the panes stop moving: fitting them to the window takes a few frames after a change.
export async function settled(page: Page) {
  const places = () =>
    page
      .locator('.workspace-split-root [data-slot]')
      .evaluateAll((slots) => slots.map((slot) => JSON.stringify(slot.getBoundingClientRect())).join());
  let before = await places();
  for (let round = 0; round < 20; round++) {
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const now = await places();
    if (now === before) return;
    before = now;
  }
}

// The named pane's frame, shown first when it is hidden, and opened by a click on its header when
// it is folded to make room. The fit follows what came before (the focus moved to another pane, say)
// a few frames late, so the pane is looked at once the panes stop moving, as a person would.
export async function showPane(page: Page, name: string) {
  const frame = page.locator(`section.pane-frame[aria-label="${name}"]`);
  const toggle = page.locator(`#pane-toggle-${paneIds[name]}`);
  // The workspace mounts after the page's load event: until its footer is there, no pane is shown yet
  // and a click on the toggle would hide one the layout shows.
  await toggle.waitFor();
  if (!(await frame.isVisible())) await toggle.click();
  await frame.waitFor();
  const folded = page.locator(`.workspace-slot[data-folded][data-slot="${paneIds[name]}"]`);
  for (let clicks = 0; ; clicks++) {
    await settled(page);
    if (!(await folded.isVisible())) return frame;
    // A pane the person has just opened folds last of all: one that folds again has no room.
    if (clicks === 2) throw new Error(`the ${name} pane folds again after a click on its header`);
    await frame.locator('.pane-title').click();
    await folded.waitFor({ state: 'detached' });
  }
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
