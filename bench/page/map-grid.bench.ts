// The Map Grid in Chromium over the loopback transport, in one run: first paint of the market board for
// the built-in snapshot's full board (every layer on, as the canvas starts) against the canvas of a
// capture without a board; and 100 wheel-zoom steps on that board against 100 idle frames. Each program
// starts on a temporary data folder holding the one capture, stored by the catalogue's own writer.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { expect, it } from 'vitest';
import { buildDir, type Program } from '../../ui/e2e/harness';
import { measureLibraries, median } from './library-runs';

const paints = 7;
const steps = 100;
const bundled = resolve(import.meta.dirname, '..', '..', 'energy', 'catalogue', 'data', 'bundled-snapshot.json');
const stamp = (time: number) => new Date(time).toISOString();

// 1: the built-in snapshot's board, saved an hour ago so no automatic refresh starts; 0: the same
// countries without a board.
function libraryWith(withBoard: number) {
  return (home: string) => {
    const snapshot = JSON.parse(readFileSync(bundled, 'utf8')) as Record<string, unknown>;
    snapshot.capturedAt = stamp(Date.now() - 3_600_000);
    if (!withBoard) delete snapshot.marketBoard;
    const file = join(home, 'capture.json');
    writeFileSync(file, JSON.stringify(snapshot));
    const library = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library');
    mkdirSync(library, { recursive: true });
    execFileSync(join(buildDir, 'tests', 'ampora_capture_seeder'), [library, file]);
  };
}

// Marks one frame after the Map Grid's body (the board, or the board-less message) first appears.
const markPainted = () => {
  const found = () => document.querySelector('.board-svg [data-select], .canvas-message-title');
  const observer = new MutationObserver(() => {
    if (!found()) return;
    observer.disconnect();
    requestAnimationFrame(() => ((window as unknown as { __painted: number }).__painted = performance.now()));
  });
  observer.observe(document, { childList: true, subtree: true });
};

// The time of `count` animation frames, each after a Control-wheel step over the board when `zoom`.
const frames = ([count, zoom]: [number, boolean]) =>
  new Promise<number>((done) => {
    const viewport = document.querySelector('.board-viewport')!;
    const box = viewport.getBoundingClientRect();
    const started = performance.now();
    let left = count;
    const next = () => {
      if (left === 0) return done(performance.now() - started);
      left -= 1;
      if (zoom) {
        const deltaY = left % 2 === 0 ? -40 : 36;
        viewport.dispatchEvent(new WheelEvent('wheel', { deltaY, ctrlKey: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, bubbles: true, cancelable: true }));
      }
      requestAnimationFrame(next);
    };
    requestAnimationFrame(next);
  });

type Run = { paints: number[]; idle: number[]; zoom: number[] };

async function measure(browser: Browser, program: Program): Promise<Run> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page: Page = await context.newPage();
  await page.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
  await page.goto(program.address);
  await page.locator('.board-svg [data-select], .canvas-message-title').first().waitFor();
  await page.waitForLoadState('networkidle');
  const run: Run = { paints: [], idle: [], zoom: [] };
  for (let load = 0; load < paints; load += 1) {
    await page.getByRole('button', { name: 'Futures', exact: true }).click();
    await page.locator('.canvas-heading h3', { hasText: 'Futures' }).waitFor();
    await page.evaluate(() => delete (window as unknown as { __painted?: number }).__painted);
    await page.evaluate(markPainted);
    const clicked = await page.evaluate(() => performance.now());
    await page.getByRole('button', { name: 'Map Grid', exact: true }).click();
    await page.waitForFunction(() => typeof (window as unknown as { __painted?: number }).__painted === 'number', undefined, { timeout: 60_000 });
    run.paints.push((await page.evaluate(() => (window as unknown as { __painted: number }).__painted)) - clicked);
  }
  if ((await page.locator('.board-viewport').count()) > 0) {
    for (let round = 0; round < 5; round += 1) {
      run.idle.push(await page.evaluate(frames, [steps, false] as [number, boolean]));
      run.zoom.push(await page.evaluate(frames, [steps, true] as [number, boolean]));
    }
  }
  await context.close();
  return run;
}

it('Map Grid first paint with a full board, and 100 wheel-zoom steps against idle frames', async () => {
  const results = await measureLibraries([0, 1], libraryWith, measure);
  const bare = median(results[0].paints);
  const board = median(results[1].paints);
  console.log(`Map Grid first paint: no board ${bare.toFixed(0)} ms, full board ${board.toFixed(0)} ms, ratio ${(board / bare).toFixed(2)} (target within 2x)`);
  const idle = median(results[1].idle);
  const zoom = median(results[1].zoom);
  console.log(`100 frames: idle ${idle.toFixed(0)} ms, with a wheel-zoom step each ${zoom.toFixed(0)} ms, ratio ${(zoom / idle).toFixed(2)} (target within 2x)`);
  expect(results[1].zoom).toHaveLength(5);
});
