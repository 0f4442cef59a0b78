// First paint of the Deliverables pane with 10,000 deliverables against the pane with none, in one
// run: the program headless on a temporary library, the page in Chromium. Reports both medians,
// their ratio, and how many row elements the long list keeps against a screenful plus overscan.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { it } from 'vitest';
import { stubWorkspaceReply, type Program } from '../../ui/e2e/harness';
import { measureLibraries, median } from './library-runs';

const loads = 7;
const rowHeight = 30;
const overscan = 6;

function libraryWith(count: number) {
  return (home: string) => {
    const project = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'European energy');
    for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam']) mkdirSync(join(project, folder), { recursive: true });
    for (let index = 0; index < count; index += 1) writeFileSync(join(project, 'Deliverables', `note-${String(index).padStart(5, '0')}.md`), `# Note ${index}\n`);
  };
}

// Records when the pane first shows a row or its empty state, one frame later (the paint).
const markFirstPaint = () => {
  const found = () => document.querySelector('.deliverable-row, .deliverables-empty');
  const observer = new MutationObserver(() => {
    if (!found()) return;
    observer.disconnect();
    requestAnimationFrame(() => ((window as unknown as { __paneShown: number }).__paneShown = performance.now()));
  });
  observer.observe(document, { childList: true, subtree: true });
};

async function measure(browser: Browser, program: Program): Promise<{ times: number[]; rows: number; capacity: number }> {
  const projectId = (JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string }[] }).projects[0].id;
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page: Page = await context.newPage();
  await page.route('**/invoke/energy_workspace', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: stubWorkspaceReply(projectId) }),
  );
  await page.addInitScript(markFirstPaint);
  await page.goto(program.address);
  await page.getByRole('button', { name: 'Arrange workspace panels' }).click();
  await page.getByRole('menuitemradio', { name: 'Four panels (2 × 2)' }).click();
  const times: number[] = [];
  for (let load = 0; load < loads; load += 1) {
    await page.reload();
    await page.waitForFunction(() => typeof (window as unknown as { __paneShown?: number }).__paneShown === 'number', undefined, { timeout: 120_000 });
    times.push(await page.evaluate(() => (window as unknown as { __paneShown: number }).__paneShown));
  }
  const rows = await page.locator('.deliverable-row').count();
  const height = await page.locator('.deliverables-scroll').evaluate((element) => element.clientHeight).catch(() => 0);
  await context.close();
  return { times, rows, capacity: Math.ceil(height / rowHeight) + 2 * overscan };
}

it('first paint of the Deliverables pane, 10,000 deliverables against none', async () => {
  const results = await measureLibraries([0, 10_000], libraryWith, measure);
  const none = median(results[0].times);
  const many = median(results[10_000].times);
  console.log(`deliverables pane first paint: none ${none.toFixed(0)} ms, 10,000 ${many.toFixed(0)} ms, ratio ${(many / none).toFixed(2)}`);
  console.log(`row elements with 10,000 deliverables: ${results[10_000].rows} (a screenful plus overscan: ${results[10_000].capacity})`);
});
