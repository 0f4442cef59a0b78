// Workspace panes as the end-to-end tests reach them: shown through their footer toggles.
import type { Page } from 'playwright-core';

const paneIds: Record<string, string> = { Deliverables: 'deliverables', Visualization: 'visualization', 'Item Preview': 'item' };

// The named pane's frame, shown first when it is hidden.
export async function showPane(page: Page, name: string) {
  const frame = page.locator(`section.pane-frame[aria-label="${name}"]`);
  if (!(await frame.isVisible())) await page.locator(`#pane-toggle-${paneIds[name]}`).click();
  await frame.waitFor();
  return frame;
}
