// First paint of the Infrastructure Map with built-in editions of full size (13,526 main records,
// 631 offshore-wind and 14,932 planning records, the planning edition gzip-compressed as shipped), and
// with the program's own built-in editions, against the same map with no records, in one run: the
// program headless, the page in Chromium, the generated edition files answered by request routing.
// Reports the time from the click that chooses the view to the end of the first frame that shows the
// table's count, and the ratios to the empty map: the three maps are loaded in turn, round after
// round, so that each is measured beside the others under the same load, and the ratio is the median
// of the rounds' ratios (the ratio of the medians beside it). It fails when either misses the goal
// below. The program and Chromium run each on a core of its own (AMPORA_BENCH_CORES, as the other
// page benchmarks).
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { expect, it } from 'vitest';
import { launchBrowser, startProgram, type Program } from '../../ui/e2e/harness';
import { buildInventory, type Editions } from '../../ui/src/inventory/inventory-state';
import { answerEditions, editionRecords, editions, enableAllEditions, emptyEditions, serveEditions } from './generated-editions';
import { median, pinned } from './library-runs';

// Loads of each map; a first paint varies by tens of percent on a busy machine.
const rounds = 15;
// The goal: the full editions' first paint within 1.3x of the empty map's.
const paintGoal = 1.3;
// The records the table shows for these editions with every source on, as the page's own inventory
// counts them (an offshore farm stands for the main edition's row of the same farm).
const shownRecords = (records: Editions) => buildInventory(records, { emodnetWind: true, repd: true }, []).assets.length;
const editionFile = (file: string) => JSON.parse(readFileSync(resolve(import.meta.dirname, '../../energy/catalogue/data', file), 'utf8')) as Editions['main'];
const builtIn = shownRecords({ main: editionFile('main-edition.json'), offshoreWind: editionFile('offshore-wind-edition.json'), planning: editionFile('repd-edition.json') });
// Times the view's first paint in the page, from the click that chooses it to the end of the frame that
// first shows the table with `count` records: a task posted from the frame's animation callback runs
// once the browser has laid out and painted that frame, so the time holds the map's own layout and
// painting, and none of the test driver's own round trips.
type Times = { clicked?: number; shown?: number };
const markPainted = (text: string) => {
  const times: Times = {};
  (window as unknown as { mapTimes: Times }).mapTimes = times;
  addEventListener('click', (event) => (times.clicked = event.timeStamp), { capture: true, once: true });
  const found = () => document.querySelector('.inventory-table-head')?.textContent?.startsWith(text);
  const observer = new MutationObserver(() => {
    if (!found()) return;
    observer.disconnect();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (times.shown = performance.now());
      channel.port2.postMessage(null);
    });
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
};
const timesOf = () => (window as unknown as { mapTimes: Times }).mapTimes;

// Every load starts on the Map Grid, so that choosing the map is what paints it.
async function open(page: Page, program: Program): Promise<Page> {
  await page.addInitScript(() => localStorage.setItem('ampora.layout', 'grid'));
  await page.goto(program.address);
  return page;
}

// One first paint of the map on a freshly loaded page, its editions read ahead while it was idle.
async function measure(page: Page, expected: number, first: boolean): Promise<number> {
  if (!first) await page.reload();
  await page.locator('.canvas-heading').waitFor();
  await page.waitForLoadState('networkidle');
  await page.evaluate(() => new Promise((done) => requestIdleCallback(done, { timeout: 5_000 })));
  await page.evaluate(markPainted, `${expected} record`);
  await page.getByRole('button', { name: 'Infrastructure Map', exact: true }).click();
  await page.waitForFunction(() => typeof (window as unknown as { mapTimes: Times }).mapTimes.shown === 'number', undefined, {
    timeout: 120_000,
  });
  const { clicked, shown } = await page.evaluate(timesOf);
  expect(clicked, 'the click that chooses the map').toBeTypeOf('number');
  return shown! - clicked!;
}

it('Infrastructure Map first paint, 29,089 records and the built-in editions against none', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'ampora-map-bench-'));
  const executables = pinned(scratch);
  const browser = await launchBrowser(executables.chromium);
  const program = await startProgram(executables.program);
  const servers: { close: () => Promise<void> }[] = [];
  try {
    await enableAllEditions(program);
    const generated = editionRecords();
    const maps = [
      { name: 'none', files: emptyEditions, expected: 0 },
      { name: 'full', files: editions(generated), expected: shownRecords(generated as unknown as Editions) },
      { name: 'builtIn', files: null, expected: builtIn },
    ] as const;
    const pages: Page[] = [];
    for (const { files } of maps) {
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      if (files) {
        const server = await serveEditions(files);
        servers.push(server);
        await answerEditions(context, server.base);
      } else await context.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
      pages.push(await open(await context.newPage(), program));
    }
    const results: Record<(typeof maps)[number]['name'], number[]> = { none: [], full: [], builtIn: [] };
    // Each round loads every map once, starting with a different one each time.
    for (let round = 0; round < rounds; round += 1)
      for (let turn = 0; turn < maps.length; turn += 1) {
        const which = (round + turn) % maps.length;
        results[maps[which].name].push(await measure(pages[which], maps[which].expected, round === 0));
      }
    const spread = (times: number[]) => `${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)}`;
    const ratio = (times: number[]) => median(times.map((time, round) => time / results.none[round]));
    const none = median(results.none);
    for (const [name, label] of [
      ['full', '29,089 records'],
      ['builtIn', `built-in editions (${builtIn} records)`],
    ] as const)
      console.log(
        `infrastructure map first paint, ${rounds} rounds: none ${none.toFixed(0)} ms (${spread(results.none)}), ${label} ${median(results[name]).toFixed(0)} ms (${spread(results[name])}), ratio ${ratio(results[name]).toFixed(2)}, of the medians ${(median(results[name]) / none).toFixed(2)} (goal within ${paintGoal}x)`,
      );
    expect(results.full).toHaveLength(rounds);
    expect(ratio(results.full)).toBeLessThanOrEqual(paintGoal);
    expect(ratio(results.builtIn)).toBeLessThanOrEqual(paintGoal);
  } finally {
    await Promise.all(servers.map((server) => server.close()));
    await program.stop();
    await browser.close();
    rmSync(scratch, { recursive: true, force: true });
  }
});
