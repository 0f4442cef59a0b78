// Built-in editions at full size for the page benchmarks (13,526 main records, 631 offshore-wind and
// 14,932 planning records), made into page assets by the build's own step (the column form, the planning
// edition gzip-compressed as shipped), served over loopback HTTP and pointed at by request routing.
import { gzipSync } from 'node:zlib';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { BrowserContext, Route } from 'playwright-core';
import { expect } from 'vitest';
import type { Program } from '../../ui/e2e/harness';
import { editionAsset } from '../../ui/src/inventory/edition-columns';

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

// The records of the three editions, as the edition files hold them.
export function editionRecords() {
  const next = random(7);
  const main = [
    ...records('wri-gppd:', 'generation', 8_846, next),
    ...records('jrc-hydro:', 'hydro', 4_264, next),
    ...records('scigrid:', 'storage', 270, next),
    ...records('gem:', 'lng', 146, next),
  ];
  const offshore = records('emodnet-wind:', 'generation', 631, next, (index) => ({ status: phases[index % phases.length], technology: 'Offshore wind' }));
  const planning = records('repd:', 'planning', 14_932, next, (index) => ({ details: { nation: 'England', projectPhase: index % 2 ? 'Operational' : 'Refused' } }));
  return { main, offshoreWind: offshore, planning };
}

export function editions(records = editionRecords()) {
  return editionAssets(records.main, records.offshoreWind, records.planning);
}

// The page assets the build makes from edition files of these records.
function editionAssets(main: unknown, offshore: unknown, planning: unknown): Files {
  return { main: editionAsset(main), offshore: editionAsset(offshore), planning: gzipSync(editionAsset(planning)) };
}

export type Files = { main: string; offshore: string; planning: Buffer };

// The edition files come from a loopback server, as bytes over the network like the program's own
// assets; request routing only points the page's asset addresses at it (routed bodies would cross the
// browser's debugging channel, which is far slower than serving them).
export async function serveEditions(files: Files): Promise<{ base: string; close: () => Promise<void> }> {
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

export async function answerEditions(context: BrowserContext, base: string) {
  const redirect = (path: string) => (route: Route) => route.fulfill({ status: 302, headers: { location: `${base}${path}`, 'access-control-allow-origin': '*' } });
  await context.route(/\/assets\/main-edition-[^/]+\.json$/, redirect('/main.json'));
  await context.route(/\/assets\/offshore-wind-edition-[^/]+\.json$/, redirect('/offshore.json'));
  await context.route(/\/assets\/repd-edition\.json-[^/]+\.gz$/, redirect('/planning.gz'));
  // A stale capture would start an automatic refresh; the benchmark leaves the outside world alone.
  await context.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
}

export const emptyEditions: Files = editionAssets([], [], []);

// Turns on the offshore-wind and planning editions beside the main one.
export async function enableAllEditions(program: Program): Promise<void> {
  const settings = JSON.parse((await program.invoke('read_device_settings')).text) as { enabledSources?: object };
  const saved = await program.invoke('save_device_setting', {
    key: 'enabledSources',
    value: { ...(settings.enabledSources ?? {}), emodnetWind: true, repd: true },
    expected: settings.enabledSources ?? null,
  });
  expect(saved.status, saved.text).toBe(200);
}
