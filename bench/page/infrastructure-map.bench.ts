// First paint of the Infrastructure Map with built-in editions of full size (13,526 main records,
// 631 offshore-wind and 14,932 planning records, the planning edition gzip-compressed as shipped)
// against the same map with no records, in one run: the program headless, the page in Chromium, the
// edition files answered by request routing. Reports the time from choosing the view to the first
// frame after the table shows its count, both medians and their ratio.
import { gzipSync } from 'node:zlib';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { BrowserContext, Page, Route } from 'playwright-core';
import { expect, it } from 'vitest';
import { launchBrowser, startProgram, type Program } from '../../ui/e2e/harness';
import { median } from './library-runs';

const loads = 5;
const phases = ['Planned', 'Production', 'Dismantled', 'Approved', 'Construction'];

// A small deterministic generator, so that both runs of a machine draw the same maps.
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
    return state / 2_147_483_648;
  };
}

function records(prefix: string, kind: string, count: number, next: () => number, extra: (index: number) => object = () => ({})) {
  return Array.from({ length: count }, (_, index) => ({
    id: `${prefix}${index}`,
    name: `${kind} site ${index}`,
    country: ['DE', 'FR', 'ES', 'IT', 'PL', 'GB', 'NO', 'SE'][index % 8],
    kind,
    technology: kind === 'generation' ? 'Wind onshore' : kind,
    coordinates: [-10 + 40 * next(), 36 + 34 * next()],
    capacity: { value: Math.round(next() * 500), unit: 'MW' },
    source: `${kind} source`,
    sourceUrl: 'https://example.org/source',
    vintage: '2026',
    status: 'Operating',
    details: {},
    ...extra(index),
  }));
}

function editions() {
  const next = random(7);
  const main = [
    ...records('wri-gppd:', 'generation', 8_846, next),
    ...records('jrc-hydro:', 'hydro', 4_264, next),
    ...records('scigrid:', 'storage', 270, next),
    ...records('gem:', 'lng', 146, next),
  ];
  const offshore = records('emodnet-wind:', 'generation', 631, next, (index) => ({ status: phases[index % phases.length], technology: 'Offshore wind' }));
  const planning = records('repd:', 'planning', 14_932, next, (index) => ({ details: { nation: 'England', projectPhase: index % 2 ? 'Operational' : 'Refused' } }));
  return { main: JSON.stringify(main), offshore: JSON.stringify(offshore), planning: gzipSync(JSON.stringify(planning)) };
}

type Files = { main: string; offshore: string; planning: Buffer };

// The edition files come from a loopback server, as bytes over the network like the program's own
// assets; request routing only points the page's asset addresses at it (routed bodies would cross the
// browser's debugging channel, which is far slower than serving them).
async function serveEditions(files: Files): Promise<{ base: string; close: () => Promise<void> }> {
  const bodies: Record<string, string | Buffer> = { '/main.json': files.main, '/offshore.json': files.offshore, '/planning.gz': files.planning };
  const server = createServer((request, response) => {
    const body = bodies[request.url ?? ''];
    response.setHeader('Access-Control-Allow-Origin', '*');
    if (body === undefined) {
      response.statusCode = 404;
      response.end();
      return;
    }
    response.setHeader('Content-Type', request.url!.endsWith('.gz') ? 'application/octet-stream' : 'application/json');
    response.end(body);
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return { base, close: () => new Promise<void>((done) => server.close(() => done())) };
}

async function answerEditions(context: BrowserContext, base: string) {
  const redirect = (path: string) => (route: Route) => route.fulfill({ status: 302, headers: { location: `${base}${path}`, 'access-control-allow-origin': '*' } });
  await context.route(/\/assets\/main-edition-[^/]+\.json$/, redirect('/main.json'));
  await context.route(/\/assets\/offshore-wind-edition-[^/]+\.json$/, redirect('/offshore.json'));
  await context.route(/\/assets\/repd-edition\.json-[^/]+\.gz$/, redirect('/planning.gz'));
  // A stale capture would start an automatic refresh; the benchmark leaves the outside world alone.
  await context.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
}

// Marks the frame after the table first shows `count` records.
const markPainted = (text: string) => {
  const found = () => document.querySelector('.inventory-table-head')?.textContent?.startsWith(text);
  const observer = new MutationObserver(() => {
    if (!found()) return;
    observer.disconnect();
    requestAnimationFrame(() => ((window as unknown as { __mapShown: number }).__mapShown = performance.now()));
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

it('Infrastructure Map first paint, 29,089 records against none', async () => {
  const browser = await launchBrowser();
  const program = await startProgram();
  try {
    const settings = JSON.parse((await program.invoke('read_device_settings')).text) as { enabledSources?: object };
    const saved = await program.invoke('save_device_setting', {
      key: 'enabledSources',
      value: { ...(settings.enabledSources ?? {}), emodnetWind: true, repd: true },
      expected: settings.enabledSources ?? null,
    });
    expect(saved.status, saved.text).toBe(200);
    const full = editions();
    const empty = { main: '[]', offshore: '[]', planning: gzipSync('[]') };
    const results: Record<'none' | 'full', number[]> = { none: [], full: [] };
    for (const [name, files, expected] of [
      ['none', empty, 0],
      ['full', full, 13_526 + 631 + 14_932],
    ] as const) {
      const server = await serveEditions(files);
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      await answerEditions(context, server.base);
      results[name] = await measure(await context.newPage(), program, expected);
      await context.close();
      await server.close();
    }
    const none = median(results.none);
    const many = median(results.full);
    console.log(`infrastructure map first paint: none ${none.toFixed(0)} ms, 29,089 records ${many.toFixed(0)} ms, ratio ${(many / none).toFixed(2)} (target within 3x)`);
    expect(results.full).toHaveLength(loads);
  } finally {
    await program.stop();
    await browser.close();
  }
});
