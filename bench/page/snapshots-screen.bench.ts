// The Snapshots screen with ten years of daily captures (3,650 catalogue rows) against an empty
// catalogue, in one run: the program headless on a temporary data folder whose captures the catalogue's
// own writer stored, the page in Chromium. The empty catalogue still lists the built-in capture, which
// the program stores at its first start. Each load chooses the stage once the workspace is open: the
// start reads the library snapshot, which holds every capture's files (11 MB at 3,650 captures), and a
// click before that waits for the start, not for this screen. Reports the time from choosing the stage
// to the first rows painted (the catalogue command's own time taken out: the screen asks for the list as
// it is chosen, so what it renders while the command runs is hidden behind it, as it is from a person),
// both medians and their ratio, the whole wait from the click beside them, and the row elements the list keeps at several scroll positions; it fails when either goal below is
// missed.
import type { Browser, Page, Request } from 'playwright-core';
import { expect, it } from 'vitest';
import type { Program } from '../../ui/e2e/harness';
import { seedDaily } from '../../ui/e2e/saved-captures';
import { measureLibraries, median } from './library-runs';

const loads = 7;
const tenYears = 3_650;
const viewport = { width: 1440, height: 900 };
// The goals: the first rows painted within 3x of an empty catalogue's, and never more row elements
// than a screenful of the window plus the list's overscan: at most 40 at 1440x900.
const paintGoal = 3;
const mostRows = 40;

// Daily captures ending yesterday, stored by the seeder through the catalogue's writer.
function libraryWith(count: number) {
  return (home: string) => {
    const started = performance.now();
    seedDaily(count)(home);
    if (count > 0) console.log(`stored ${count} captures through the catalogue's writer in ${((performance.now() - started) / 1000).toFixed(1)} s`);
  };
}

// Marks when the list first shows a row, one frame later (the paint).
const markFirstPaint = () => {
  const found = () => document.querySelector('.snapshot-row');
  const observer = new MutationObserver(() => {
    if (!found()) return;
    observer.disconnect();
    requestAnimationFrame(() => ((window as unknown as { __listShown: number }).__listShown = performance.now()));
  });
  observer.observe(document, { childList: true, subtree: true });
};

type Run = { times: number[]; waits: number[]; commands: number[]; rowsWhileScrolling: number[]; capacity: number };

async function measure(browser: Browser, program: Program): Promise<Run> {
  const context = await browser.newContext({ viewport });
  const page: Page = await context.newPage();
  // A stale newest capture would start an automatic refresh; the benchmark leaves the outside world alone.
  await page.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
  const run: Run = { times: [], waits: [], commands: [], rowsWhileScrolling: [], capacity: 0 };
  // The token leaves the address at the first load; later loads are reloads, which keep it.
  await page.goto(program.address);
  for (let load = 0; load < loads; load += 1) {
    if (load > 0) await page.reload();
    await page.locator('.ev-canvas').first().waitFor();
    await page.locator('.workspace-build', { hasText: 'Local workspace' }).waitFor({ timeout: 120_000 });
    await page.waitForLoadState('networkidle');
    const clicked = await page.evaluate(() => performance.now());
    // The catalogue command's own time: request start to response end, of the lists asked after the
    // click. The end is known only once the whole body has arrived, not with the response's head.
    const listings: Promise<number>[] = [];
    const onRequest = (request: Request) => {
      if (!request.url().endsWith('/invoke/list_energy_snapshots')) return;
      listings.push(
        request.response().then(async (response) => {
          await response?.finished();
          return request.timing().responseEnd;
        }),
      );
    };
    page.on('request', onRequest);
    await page.evaluate(markFirstPaint);
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    await page.waitForFunction(() => typeof (window as unknown as { __listShown?: number }).__listShown === 'number', undefined, { timeout: 120_000 });
    const shown = await page.evaluate(() => (window as unknown as { __listShown: number }).__listShown);
    page.off('request', onRequest);
    const command = (await Promise.all(listings)).reduce((sum, time) => sum + Math.max(0, time), 0);
    run.times.push(shown - clicked - command);
    run.waits.push(shown - clicked);
    run.commands.push(command);
  }
  const rows = page.locator('.snapshot-rows').first();
  if ((await page.locator('.snapshot-row').count()) > 0) {
    const height = await rows.evaluate((element) => element.scrollHeight);
    const rowHeight = await page.locator('.snapshot-row').first().evaluate((element) => element.getBoundingClientRect().height);
    // A screenful of the window (not of the list's own box, which a fault could stretch to every
    // row), a part row, and the list's overscan of six rows either side.
    run.capacity = Math.min(mostRows, Math.ceil(viewport.height / rowHeight) + 1 + 2 * 6);
    for (const fraction of [0, 0.25, 0.5, 0.75, 1]) {
      await rows.evaluate((element, top) => element.scrollTo({ top }), Math.floor(height * fraction));
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      run.rowsWhileScrolling.push(await page.locator('.snapshot-row').count());
    }
  }
  await context.close();
  return run;
}

it('Snapshots screen rows painted, 3,650 catalogue rows against none', async () => {
  const results = await measureLibraries([0, tenYears], libraryWith, measure);
  const none = median(results[0].times);
  const many = median(results[tenYears].times);
  console.log(`snapshots screen rows painted: none ${none.toFixed(0)} ms, 3,650 rows ${many.toFixed(0)} ms, ratio ${(many / none).toFixed(2)} (goal within ${paintGoal}x)`);
  console.log(`whole wait from the click: none ${median(results[0].waits).toFixed(0)} ms, 3,650 rows ${median(results[tenYears].waits).toFixed(0)} ms`);
  console.log(`catalogue command: none ${median(results[0].commands).toFixed(0)} ms, 3,650 rows ${median(results[tenYears].commands).toFixed(0)} ms`);
  console.log(`row elements while scrolling 3,650 rows: ${results[tenYears].rowsWhileScrolling.join(', ')} (a screenful plus overscan: ${results[tenYears].capacity})`);
  expect(results[tenYears].rowsWhileScrolling).toHaveLength(5);
  expect(Math.max(...results[tenYears].rowsWhileScrolling)).toBeLessThanOrEqual(results[tenYears].capacity);
  expect(many / none).toBeLessThanOrEqual(paintGoal);
});
