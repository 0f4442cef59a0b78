// The energy data tree searched for a word every asset holds, with built-in editions of full size
// (29,089 records): the tree draws only the rows in view, so the row elements stay about as many as
// before the search. Reports both counts, the rows the search opens and the time until they show.
import { expect, it } from 'vitest';
import { launchBrowser, startProgram } from '../../ui/e2e/harness';
import { answerEditions, editions, enableAllEditions, serveEditions } from './generated-editions';

const rowElements = '[role="tree"] [role="treeitem"]';

it('Tree View search matching every asset, 29,089 records', async () => {
  const browser = await launchBrowser();
  const program = await startProgram();
  const server = await serveEditions(editions());
  try {
    await enableAllEditions(program);
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    await answerEditions(context, server.base);
    const page = await context.newPage();
    await page.addInitScript(() => localStorage.setItem('ampora.layout', 'tree'));
    await page.goto(program.address);
    await page.locator('.canvas-count').waitFor();
    await page.getByRole('tree', { name: 'Energy data tree' }).waitFor({ timeout: 120_000 });
    await page.waitForFunction(() => /\d+ locations/.test(document.querySelector('.canvas-count')?.textContent ?? ''), undefined, { timeout: 120_000 });
    const before = await page.locator(rowElements).count();
    const fullHeight = await page.locator('[role="tree"] > div').evaluate((element) => element.getBoundingClientRect().height);

    // Every generated asset is a "… site n"; opening the first country's infrastructure shows its pages.
    const started = await page.evaluate(() => performance.now());
    await page.getByLabel('Search Tree View').fill('site');
    // The search has shown once the tree's height (its row count) changes.
    await page.waitForFunction((height) => document.querySelector('[role="tree"] > div')?.getBoundingClientRect().height !== height, fullHeight, { timeout: 120_000 });
    const shown = (await page.evaluate(() => performance.now())) - started;
    const searched = await page.locator(rowElements).count();
    // Walking down the tree with the keys opens every folder on the way: the rows grow, the row elements do not.
    await page.locator(rowElements).first().focus();
    for (let step = 0; step < 150; step += 1) {
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowDown');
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
