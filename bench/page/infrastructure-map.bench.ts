// First paint of the Infrastructure Map with built-in editions of full size (13,526 main records,
// 631 offshore-wind and 14,932 planning records, the planning edition gzip-compressed as shipped), and
// with the program's own built-in editions, against the same map with no records, in one run: the
// program headless, the page in Chromium, the generated edition files answered by request routing.
// Reports the time from choosing the view to the end of the first frame that shows the table's count, the
// medians and their ratios; it fails when either misses the goal below. The program and Chromium run
// each on a core of its own (AMPORA_BENCH_CORES, as the other page benchmarks).
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { expect, it } from 'vitest';
import { launchBrowser, startProgram, type Program } from '../../ui/e2e/harness';
import { buildInventory, type Editions } from '../../ui/src/inventory/inventory-state';
import { answerEditions, editionRecords, editions, enableAllEditions, emptyEditions, serveEditions } from './generated-editions';
import { median, pinned } from './library-runs';

const loads = 5;
// The goal: the full editions' first paint within 1.3x of the empty map's.
const paintGoal = 1.3;
// The records the table shows for these editions with every source on, as the page's own inventory
// counts them (an offshore farm stands for the main edition's row of the same farm).
const shownRecords = (records: Editions) => buildInventory(records, { emodnetWind: true, repd: true }, []).assets.length;
const editionFile = (file: string) => JSON.parse(readFileSync(resolve(import.meta.dirname, '../../energy/catalogue/data', file), 'utf8')) as Editions['main'];
const builtIn = shownRecords({ main: editionFile('main-edition.json'), offshoreWind: editionFile('offshore-wind-edition.json'), planning: editionFile('repd-edition.json') });
// Marks the end of the frame that first shows the table with `count` records: a task posted from the
// frame's animation callback runs once the browser has laid out and painted that frame, so the time
// holds the map's own layout and painting.
const markPainted = (text: string) => {
  const found = () => document.querySelector('.inventory-table-head')?.textContent?.startsWith(text);
  const observer = new MutationObserver(() => {
    if (!found()) return;
    observer.disconnect();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => ((window as unknown as { __mapShown: number }).__mapShown = performance.now());
      channel.port2.postMessage(null);
    });
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
};

async function measure(page: Page, program: Program, expected: number): Promise<number[]> {
  const times: number[] = [];
  // Every load starts on the Map Grid, so that choosing the map is what paints it.
  await page.addInitScript(() => localStorage.setItem('ampora.layout', 'grid'));
  await page.goto(program.address);
  for (let load = 0; load < loads; load += 1) {
    if (load > 0) await page.reload();
    await page.locator('.canvas-heading').waitFor();
    await page.waitForLoadState('networkidle');
    const clicked = await page.evaluate(() => performance.now());
    await page.evaluate(markPainted, `${expected} record`);
    await page.getByRole('button', { name: 'Infrastructure Map', exact: true }).click();
    await page.waitForFunction(() => typeof (window as unknown as { __mapShown?: number }).__mapShown === 'number', undefined, { timeout: 120_000 });
    times.push((await page.evaluate(() => (window as unknown as { __mapShown: number }).__mapShown)) - clicked);
  }
  return times;
}

it('Infrastructure Map first paint, 29,089 records and the built-in editions against none', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'ampora-map-bench-'));
  const executables = pinned(scratch);
  const browser = await launchBrowser(executables.chromium);
  const program = await startProgram(executables.program);
  try {
    await enableAllEditions(program);
    const generated = editionRecords();
    const full = editions(generated);
    const results: Record<'none' | 'full' | 'builtIn', number[]> = { none: [], full: [], builtIn: [] };
    for (const [name, files, expected] of [
      ['none', emptyEditions, 0],
      ['full', full, shownRecords(generated as unknown as Editions)],
      ['builtIn', null, builtIn],
    ] as const) {
      const server = files ? await serveEditions(files) : null;
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      if (server) await answerEditions(context, server.base);
      else await context.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
      results[name] = await measure(await context.newPage(), program, expected);
      await context.close();
      await server?.close();
    }
    const none = median(results.none);
    const many = median(results.full);
    const shipped = median(results.builtIn);
    console.log(`infrastructure map first paint: none ${none.toFixed(0)} ms, 29,089 records ${many.toFixed(0)} ms, ratio ${(many / none).toFixed(2)} (goal within ${paintGoal}x)`);
    console.log(`infrastructure map first paint: built-in editions (${builtIn} records) ${shipped.toFixed(0)} ms, ratio ${(shipped / none).toFixed(2)} (goal within ${paintGoal}x)`);
    expect(results.full).toHaveLength(loads);
    expect(many / none).toBeLessThanOrEqual(paintGoal);
    expect(shipped / none).toBeLessThanOrEqual(paintGoal);
  } finally {
    await program.stop();
    await browser.close();
    rmSync(scratch, { recursive: true, force: true });
  }
});
