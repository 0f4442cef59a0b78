// Opening a person's library of years of daily captures: the program headless on a data folder the
// catalogue's own writer seeded, pinned to one core, and the page in Chromium, pinned to another. Each
// library is opened as a person meets it: the first start after seeding, with an empty cache folder
// and a Chromium profile never used (cold), then a second start on the same folders and the same
// address with the cache folder and the profile the first start left (kept), as the program's window
// keeps its web storage in the data and cache folders from one start to the next; each start's first
// load in a Chromium started anew on that profile, then two reloads. A load runs from loading the
// address until the footer says "Local workspace" and the Snapshots screen lists every capture; the JS heap is
// sampled while it opens and on until the library's own panes show the library, which the open does not
// wait for. Reports, per library, the cold and kept first loads apart from the reloads' median, the
// first loads' library_info (the back end's answer time, what it sent and how long that took to
// arrive) and when the library showed, the most of it a reload was sent again, and the largest heap, with their goals and
// the ratio to the same figures at 100 captures; it fails when a goal is missed. The built-in capture
// (413 KB stored, 33 files) at 3,650 and 7,300 captures runs always; the benchmarks' real-size capture
// (6.7 MB stored) at 1,000 only with AMPORA_BENCH_REAL_SIZE=1, as seeding it writes 6.7 GB.
// AMPORA_BENCH_FOLDER names a folder of seeded built-in-size libraries ("seeded-<count>", as the
// program's seeded-library benchmark keeps them); each is started on as a copy of hard links made
// beside it ("started-page-<count>"), removed afterwards, and the others are seeded here.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, expect, it } from 'vitest';
import { buildDir, freePort, launchProfile, startProgram, type Program } from '../../ui/e2e/harness';
import { seedDaily } from '../../ui/e2e/saved-captures';
import { median, pinned, type Executables } from './library-runs';

// Per start: the first load and two reloads.
const loads = 3;
const small = 100;
// The goals: the library open within 5 s of loading the address, first loads cold and kept alike, the JS
// heap under 400 MiB.
const openGoalMs = 5_000;
const heapGoalMiB = 400;
// A reload of an unchanged library is told its kept listing stands, and is sent none of it again.
const reloadSentGoalMB = 0;

const builtIn = resolve(import.meta.dirname, '..', '..', 'energy', 'catalogue', 'data', 'bundled-snapshot.json');
const scratch = mkdtempSync(join(tmpdir(), 'ampora-library-open-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

// The kept seeded library of `count` built-in captures, if AMPORA_BENCH_FOLDER has one.
function keptSeeded(count: number, capture: string): string | null {
  const kept = process.env.AMPORA_BENCH_FOLDER;
  const seeded = kept ? resolve(kept, `seeded-${count}`) : '';
  return capture === builtIn && seeded && existsSync(join(seeded, 'seeded-unstarted')) ? seeded : null;
}

// A home whose data folder holds `count` daily captures of `capture`: a copy of hard links of a kept
// seeded library of the built-in capture where AMPORA_BENCH_FOLDER has one (the program replaces a
// file by renaming a new one over it, never writes into one), else seeded anew.
function seed(count: number, capture: string, home: string) {
  const seeded = keptSeeded(count, capture);
  if (seeded) {
    const data = join(home, '.local', 'share');
    mkdirSync(data, { recursive: true });
    execFileSync('cp', ['-al', join(seeded, 'com.tarnell.ampora'), data]);
    return;
  }
  const started = performance.now();
  seedDaily(count, capture)(home);
  console.log(
    `stored ${count} captures through the catalogue's writer in ${((performance.now() - started) / 1000).toFixed(1)} s`,
  );
}

// Per load: the listing's own time, from the page's resource timing of its library_info.
type Listing = { answerMs: number; transferMs: number; sentMB: number };
type Run = {
  openMs: number[];
  libraryMs: number[];
  heapMiB: number[];
  listings: Listing[];
};

// The load's first library_info: how long the back end took to answer, how long its body took to
// arrive and how much of it was sent (none for a 304).
async function listing(page: Page): Promise<Listing> {
  return page.evaluate(() => {
    const [entry] = performance
      .getEntriesByType('resource')
      .filter((candidate): candidate is PerformanceResourceTiming => candidate.name.endsWith('/invoke/library_info'));
    return entry
      ? {
          answerMs: entry.responseStart - entry.requestStart,
          transferMs: entry.responseEnd - entry.responseStart,
          sentMB: entry.encodedBodySize / 1_000_000,
        }
      : { answerMs: NaN, transferMs: NaN, sentMB: NaN };
  });
}

// Until the load's library_info has answered and the page shows the library: its chats are no longer
// said to be loading.
async function libraryShown(page: Page): Promise<void> {
  await page.waitForFunction(
    () =>
      performance.getEntriesByType('resource').some((entry) => entry.name.endsWith('/invoke/library_info')) &&
      ![...document.querySelectorAll('.chat-history')].some((history) =>
        history.textContent?.includes('Loading chats'),
      ),
    undefined,
    { timeout: 120_000, polling: 50 },
  );
}

async function measure(context: BrowserContext, program: Program, count: number): Promise<Run> {
  const page = context.pages()[0] ?? (await context.newPage());
  // A stale newest capture would start an automatic refresh; the benchmark leaves the outside world alone.
  await page.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const heap = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return (metrics.find((metric) => metric.name === 'JSHeapUsedSize')?.value ?? 0) / 1_048_576;
  };
  const run: Run = { openMs: [], libraryMs: [], heapMiB: [], listings: [] };
  for (let load = 0; load < loads; load += 1) {
    await cdp.send('HeapProfiler.collectGarbage').catch(() => undefined);
    let largest = 0;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        largest = Math.max(largest, await heap().catch(() => 0));
        await new Promise((done) => setTimeout(done, 100));
      }
    })();
    const started = performance.now();
    // The token leaves the address at the first load; later loads are reloads, which keep it.
    if (load === 0) await page.goto(program.address, { timeout: 120_000 });
    else await page.reload({ timeout: 120_000 });
    await page.locator('.workspace-build', { hasText: 'Local workspace' }).waitFor({ timeout: 120_000 });
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    await page.waitForFunction(
      (least) => Number(document.querySelector('.snapshot-list .count')?.textContent?.replace(/\D/g, '') ?? 0) >= least,
      count,
      { timeout: 120_000, polling: 50 },
    );
    run.openMs.push(performance.now() - started);
    // The library's listing may still be on its way: the load's heap and listing figures wait for it
    // to arrive and be shown, so the next load starts on a back end that has finished this one.
    await libraryShown(page);
    run.libraryMs.push(performance.now() - started);
    run.listings.push(await listing(page));
    sampling = false;
    await sampler;
    run.heapMiB.push(Math.max(largest, await heap()));
  }
  return run;
}

type Opened = {
  coldMs: number;
  keptMs: number;
  reloadMs: number;
  // When the library's own panes showed it, which the open does not wait for.
  coldLibraryMs: number;
  keptLibraryMs: number;
  heapMiB: number;
  cold: Listing;
  kept: Listing;
  // The most of the listing any reload was sent again.
  reloadSentMB: number;
};

// One library, started twice on the same folders and address: first with an empty cache folder and
// profile, then with the cache folder and profile the first start left.
async function openLibrary(executables: Executables, capture: string, count: number): Promise<Opened> {
  const seeded = keptSeeded(count, capture);
  const home = seeded ? join(seeded, '..', `started-page-${count}`) : mkdtempSync(join(scratch, `home-${count}-`));
  const profile = mkdtempSync(join(scratch, `profile-${count}-`));
  try {
    rmSync(home, { recursive: true, force: true });
    mkdirSync(home, { recursive: true });
    seed(count, capture, home);
    const port = String(await freePort());
    const runs: Run[] = [];
    for (let start = 0; start < 2; start += 1) {
      const program = await startProgram(executables.program, undefined, { AMPORA_PORT: port }, home);
      try {
        const context = await launchProfile(profile, { width: 1440, height: 900 }, executables.chromium);
        try {
          runs.push(await measure(context, program, count));
        } finally {
          await context.close();
        }
      } finally {
        await program.stop();
      }
    }
    const [cold, kept] = runs;
    return {
      coldMs: cold.openMs[0],
      keptMs: kept.openMs[0],
      reloadMs: median([...cold.openMs.slice(1), ...kept.openMs.slice(1)]),
      coldLibraryMs: cold.libraryMs[0],
      keptLibraryMs: kept.libraryMs[0],
      heapMiB: Math.max(...cold.heapMiB, ...kept.heapMiB),
      cold: cold.listings[0],
      kept: kept.listings[0],
      reloadSentMB: Math.max(...[...cold.listings.slice(1), ...kept.listings.slice(1)].map((one) => one.sentMB)),
    };
  } finally {
    rmSync(home, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

async function openLibraries(what: string, capture: string, many: readonly number[]) {
  const executables = pinned(scratch);
  const seen: Record<number, Opened> = {};
  for (const count of [small, ...many]) seen[count] = await openLibrary(executables, capture, count);
  const base = seen[small];
  const ratio = (value: number, of: number) => (value / of).toFixed(2);
  for (const count of [small, ...many]) {
    const at = seen[count];
    console.log(
      `${what} at ${count} captures: first load, cold cache ${at.coldMs.toFixed(0)} ms (ratio ${ratio(at.coldMs, base.coldMs)}), kept cache ${at.keptMs.toFixed(0)} ms (ratio ${ratio(at.keptMs, base.keptMs)}), reload median ${at.reloadMs.toFixed(0)} ms (ratio ${ratio(at.reloadMs, base.reloadMs)}); goal within ${openGoalMs} ms`,
    );
    const said = (one: Listing) =>
      `answered in ${one.answerMs.toFixed(0)} ms, ${one.sentMB.toFixed(1)} MB in ${one.transferMs.toFixed(0)} ms`;
    console.log(
      `${what} at ${count} captures: library_info of the first load, cold cache ${said(at.cold)}; kept cache ${said(at.kept)}; reloads sent at most ${at.reloadSentMB.toFixed(1)} MB (goal ${reloadSentGoalMB} MB)`,
    );
    console.log(
      `${what} at ${count} captures: the library shown after the first load's start, cold cache ${at.coldLibraryMs.toFixed(0)} ms, kept cache ${at.keptLibraryMs.toFixed(0)} ms (goal within ${openGoalMs} ms)`,
    );
    console.log(
      `${what} at ${count} captures: largest JS heap ${at.heapMiB.toFixed(0)} MiB (ratio ${ratio(at.heapMiB, base.heapMiB)}); goal under ${heapGoalMiB} MiB`,
    );
  }
  for (const count of many) {
    expect.soft(seen[count].coldMs, `first load at ${count}, cold cache`).toBeLessThanOrEqual(openGoalMs);
    expect.soft(seen[count].keptMs, `first load at ${count}, kept cache`).toBeLessThanOrEqual(openGoalMs);
    expect.soft(seen[count].reloadMs, `reload at ${count}`).toBeLessThanOrEqual(openGoalMs);
    // With the cache kept, the library's own panes have it within the same time as the list.
    expect.soft(seen[count].keptLibraryMs, `library shown at ${count}, kept cache`).toBeLessThanOrEqual(openGoalMs);
    expect.soft(seen[count].heapMiB, `largest JS heap at ${count}`).toBeLessThan(heapGoalMiB);
    expect
      .soft(seen[count].reloadSentMB, `listing sent again on a reload at ${count}`)
      .toBeLessThanOrEqual(reloadSentGoalMB);
  }
}

it('libraries of 3,650 and 7,300 built-in-size daily captures open within their goals', async () => {
  await openLibraries('built-in-size captures', builtIn, [3_650, 7_300]);
}, 3_600_000);

it.runIf(process.env.AMPORA_BENCH_REAL_SIZE === '1')(
  'a library of 1,000 real-size daily captures opens within its goals',
  async () => {
    const capture = join(scratch, 'europe.json');
    execFileSync(join(buildDir, 'bench', 'ampora_europe_capture_file'), [capture]);
    await openLibraries('real-size captures', capture, [1_000]);
  },
  3_600_000,
);
