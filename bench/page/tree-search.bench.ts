// The energy data tree searched for a word every asset holds, with built-in editions of full size
// (29,089 records): the tree draws only the rows in view, so the row elements stay about as many as
// before the search. Reports both counts, the rows the search opens and the time until they show.
import { expect, it } from 'vitest';
import { launchBrowser, startProgram } from '../../ui/e2e/harness';
import { answerEditions, editions, serveEditions } from './generated-editions';

const rowElements = '[role="tree"] [role="treeitem"]';

it('Tree View search matching every asset, 29,089 records', async () => {
  const browser = await launchBrowser();
  const program = await startProgram();
  const server = await serveEditions(editions());
  try {
    const settings = JSON.parse((await program.invoke('read_device_settings')).text) as { enabledSources?: object };
    const saved = await program.invoke('save_device_setting', {
      key: 'enabledSources',
      value: { ...(settings.enabledSources ?? {}), emodnetWind: true, repd: true },
      expected: settings.enabledSources ?? null,
    });
    expect(saved.status, saved.text).toBe(200);
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    await answerEditions(context, server.base);
    const page = await context.newPage();
    await page.addInitScript(() => localStorage.setItem('ampora.layout', 'tree'));
    await page.goto(program.address);
    await page.locator('.canvas-count').waitFor();
    await page.getByRole('tree', { name: 'Energy data tree' }).waitFor({ timeout: 120_000 });
    await page.waitForFunction(() => /\d+ locations/.test(document.querySelector('.canvas-count')?.textContent ?? ''), undefined, { timeout: 120_000 });
    const before = await page.locator(rowElements).count();

    // Every generated asset is a "… site n"; opening the first country's infrastructure shows its pages.
    const started = await page.evaluate(() => performance.now());
    await page.getByLabel('Search Tree View').fill('site');
    await page.waitForFunction(() => document.querySelectorAll('[role="tree"] [role="treeitem"]').length > 0, undefined, { timeout: 120_000 });
    const shown = (await page.evaluate(() => performance.now())) - started;
    const searched = await page.locator(rowElements).count();
    // Opening every folder the search kept: the rows grow, the row elements do not.
    for (let round = 0; round < 3; round += 1) {
      const closed = page.locator(`${rowElements}[aria-expanded="false"]`);
      const count = Math.min(await closed.count(), 12);
      for (let index = 0; index < count; index += 1) await closed.first().click();
    }
    const opened = await page.locator(rowElements).count();
    const height = await page.locator('[role="tree"] > div').evaluate((element) => element.getBoundingClientRect().height);
    console.log(
      `tree search matching every asset: row elements before ${before}, after the search ${searched}, with folders opened ${opened} (of ${Math.round(height / 26)} rows); search shown after ${shown.toFixed(0)} ms`,
    );
    expect(opened).toBeLessThan(120);
    await context.close();
  } finally {
    await server.close();
    await program.stop();
    await browser.close();
  }
});
