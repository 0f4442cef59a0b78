// End-to-end: the infrastructure views over the loopback transport. The real program serves the
// built-in editions; the project's revision file is written in the inventory's own format; the
// power-generation service is a loopback fake the back end is pointed at; the weather service, which
// the page asks itself, is answered by request routing.
import { mkdirSync, readdirSync, readFileSync, existsSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { kindColours } from '../src/inventory/kinds';
import { project } from '../src/inventory/projection';
import { setSource, testSession, type Program } from './harness';

const session = testSession();
const dayMs = 86_400_000;
const isoDay = (time: number) => new Date(time).toISOString().slice(0, 10);
const contextDay = isoDay(Date.now() - 10 * dayMs);

type Record = { [key: string]: unknown; id: string; name: string; coordinates: [number, number] };
const mainEdition = JSON.parse(
  readFileSync(resolve(import.meta.dirname, '../../energy/catalogue/data/main-edition.json'), 'utf8'),
) as Record[];
const offshoreEdition = JSON.parse(
  readFileSync(resolve(import.meta.dirname, '../../energy/catalogue/data/offshore-wind-edition.json'), 'utf8'),
) as Record[];
const hydro = mainEdition[0];

function site(id: string, name: string, extra: object = {}): Record {
  return {
    id,
    name,
    country: 'DE',
    kind: 'generation',
    technology: 'Wind onshore',
    coordinates: [10, 52],
    capacity: { value: 120, unit: 'MW' },
    source: 'Operator register',
    sourceUrl: 'https://example.org/register',
    vintage: '2026-11',
    status: 'Operating',
    details: {},
    ...extra,
  };
}

function change(id: string, asset: Record, state: string, extra: object = {}) {
  return {
    id,
    asset,
    expected: 0,
    reason: `Reason for ${asset.name}.`,
    session: 's-1',
    proposedAt: '2026-12-01T10:00:00Z',
    state,
    ...extra,
  };
}

const offshoreAdded = site('emodnet-wind:AMPORA-1', 'Northwind Array', {
  country: 'DK',
  technology: 'Offshore wind',
  status: 'Production',
  coordinates: [6.5, 55.5],
});
const offshorePending = site('emodnet-wind:AMPORA-2', 'Southwind Array', {
  country: 'DK',
  technology: 'Offshore wind',
  status: 'Planned',
  coordinates: [7, 55],
});
const moved = { ...hydro, coordinates: [hydro.coordinates[0] + 0.01, hydro.coordinates[1]] as [number, number] };
const newplant = site('wri-gppd:AMPORA-NEW', 'Newplant');
const breeze = site('wri-gppd:AMPORA-WIND', 'Breeze Park');

async function open(program: Program): Promise<Page> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(program.address);
  await page.getByText('Local workspace').waitFor();
  expect(problems).toEqual([]);
  return page;
}

// The energy project's folder: the library's one project folder with a .pellam folder.
function projectFolder(program: Program): string {
  const library = join(program.dataDir, 'Library');
  const name = readdirSync(library).find((entry) => existsSync(join(library, entry, '.pellam')));
  if (!name) throw new Error('The energy project folder is missing.');
  return join(library, name);
}

function writeRevisions(program: Program, changes: object[]): void {
  const nightly = join(projectFolder(program), '.pellam', 'nightly');
  mkdirSync(nightly, { recursive: true });
  writeFileSync(join(nightly, 'infrastructure-revisions.json'), JSON.stringify({ changes }));
}

function setOffshoreWind(program: Program, on: boolean): Promise<void> {
  return setSource(program, 'emodnetWind', on);
}

async function showMap(page: Page, query: string): Promise<void> {
  await page.getByRole('button', { name: 'Infrastructure Map', exact: true }).click();
  await page.getByLabel('Search Infrastructure Map').fill(query);
}

const table = (page: Page) => page.getByRole('region', { name: 'Asset table' });

describe('infrastructure inventory', () => {
  it('hides the offshore-wind records and proposals when the source is off, and reviews proposals on the Infrastructure tab', async () => {
    const program = await session.start();
    const page = await open(program);
    writeRevisions(program, [
      change('c-offshore-added', offshoreAdded, 'accepted', { reviewedAt: '2026-12-01T11:00:00Z' }),
      change('c-offshore-pending', offshorePending, 'pending'),
      change('c-move', moved, 'pending'),
      change('c-add', newplant, 'pending'),
    ]);
    await setOffshoreWind(program, true);
    await page.reload();

    await page.getByRole('button', { name: 'Review 3 changes' }).click();
    const proposals = page.getByRole('region', { name: 'Proposed changes' });
    await expect.poll(() => proposals.getByRole('article').count()).toBe(3);
    expect(await proposals.getByRole('article', { name: 'Southwind Array' }).count()).toBe(1);
    // A proposal that only moves the coordinates shows one row.
    const move = proposals.getByRole('article', { name: hydro.name });
    expect(await move.locator('tbody tr').allTextContents()).toEqual([expect.stringMatching(/^Longitude, latitude/)]);

    await showMap(page, 'Northwind Array');
    await expect.poll(() => table(page).locator('tbody tr').count()).toBe(1);
    expect(await table(page).locator('tbody tr').textContent()).toContain('Project edit');
    // The built-in EMODnet farms are on the map with the source on, a polygon farm at its centroid.
    await page.getByLabel('Search Infrastructure Map').fill('Hornsea 1 (East)');
    await expect.poll(() => table(page).locator('tbody tr').count()).toBe(1);
    expect(await table(page).locator('tbody tr').textContent()).toContain('CETMAR / EMODnet Offshore Wind Farms');
    // A farm the WRI copy also lists shows once, as the farm's record, while the source is on.
    await page.getByLabel('Search Infrastructure Map').fill('London Array');
    await expect
      .poll(() => table(page).locator('tbody tr').allTextContents())
      .toEqual([expect.stringContaining('CETMAR / EMODnet Offshore Wind Farms')]);
    await page.getByLabel('Search Infrastructure Map').fill('CETMAR');
    await expect
      .poll(() => table(page).locator('.inventory-table-head').textContent())
      .toContain(`${offshoreEdition.length} records`);

    // Off: the offshore-wind records, the proposal and their counts are gone everywhere.
    await setOffshoreWind(program, false);
    await page.reload();
    await page.getByRole('button', { name: 'Review 2 changes' }).click();
    await expect.poll(() => proposals.getByRole('article').count()).toBe(2);
    expect(await proposals.getByRole('article', { name: 'Southwind Array' }).count()).toBe(0);
    await showMap(page, 'Northwind Array');
    await table(page).getByText('No assets match these filters.').waitFor();
    await page.getByLabel('Search Infrastructure Map').fill('Hornsea 1 (East)');
    await table(page).getByText('No assets match these filters.').waitFor();
    await page.getByLabel('Search Infrastructure Map').fill('London Array');
    await expect
      .poll(() => table(page).locator('tbody tr').allTextContents())
      .toEqual([expect.stringContaining('WRI Global Power Plant Database')]);

    // Accept the move and dismiss the addition: the map keeps the saved record, not the dismissed one.
    await page.getByRole('button', { name: 'Review 2 changes' }).click();
    await proposals.getByRole('article', { name: hydro.name }).getByRole('button', { name: 'Accept change' }).click();
    await expect.poll(() => proposals.getByRole('article').count()).toBe(1);
    await proposals.getByRole('article', { name: 'Newplant' }).getByRole('button', { name: 'Dismiss change' }).click();
    await proposals.getByText('No changes await review.').waitFor();
    const history = page.getByRole('region', { name: 'Review history' });
    await history.getByLabel('Filter review history').selectOption('dismissed');
    await expect
      .poll(() => history.getByRole('article').allTextContents())
      .toEqual([expect.stringContaining('Newplant')]);
    expect(await page.getByRole('button', { name: /^Review \d+ change/ }).count()).toBe(0);

    // The panel starts a chat with the infrastructure workflow in the Agent pane.
    await page
      .getByRole('region', { name: 'Proposed changes' })
      .getByRole('button', { name: 'Review infrastructure' })
      .click();
    await expect
      .poll(() =>
        page.locator('section.pane-frame[aria-label="Agent"]').getByRole('combobox', { name: 'Workflow' }).inputValue(),
      )
      .toBe('infrastructure');

    await showMap(page, hydro.name);
    await expect.poll(() => table(page).locator('tbody tr').first().textContent()).toContain('Project edit');
    await page.getByLabel('Search Infrastructure Map').fill('Newplant');
    await table(page).getByText('No assets match these filters.').waitFor();
  });

  it('reads the editions ahead while the Map Grid shows, shows a failed read ahead when the map opens, and the map after Retry', async () => {
    const program = await session.start();
    const page = await open(program);
    let failing = true;
    const reads: string[] = [];
    await page.route(/\/assets\/main-edition-[^/]+\.json$/, (route) => {
      reads.push(failing ? 'failed' : 'read');
      return failing ? route.fulfill({ status: 500, body: 'no' }) : route.continue();
    });
    await page.reload();
    // The read ahead fails while the map is not open yet.
    await expect.poll(() => reads).toEqual(['failed']);
    expect(await page.locator('.inventory-map').count()).toBe(0);
    await page.getByRole('button', { name: 'Infrastructure Map', exact: true }).click();
    const alert = page.locator('.energy-canvas').getByRole('alert');
    await expect.poll(() => alert.textContent()).toContain('Cannot read the bundled infrastructure database.');
    failing = false;
    await alert.getByRole('button', { name: 'Retry' }).click();
    await expect.poll(() => page.locator('.canvas-count').textContent()).toBe(`${mainEdition.length} assets`);
    expect(await alert.count()).toBe(0);
    expect(await table(page).locator('.inventory-table-head').textContent()).toContain(`${mainEdition.length} records`);
    expect(reads).toEqual(['failed', 'read']);

    // Read ahead on the Map Grid, the edition is not asked again when the map opens.
    await page.getByRole('button', { name: 'Map Grid', exact: true }).click();
    await page.reload();
    await expect.poll(() => reads).toEqual(['failed', 'read', 'read']);
    await page.getByRole('button', { name: 'Infrastructure Map', exact: true }).click();
    await expect
      .poll(() => table(page).locator('.inventory-table-head').textContent())
      .toContain(`${mainEdition.length} records`);
    expect(reads).toEqual(['failed', 'read', 'read']);
  });

  it('keeps the map point under the pointer when zooming by wheel at the map corner', async () => {
    const program = await session.start();
    const page = await open(program);
    await page.getByRole('button', { name: 'Infrastructure Map', exact: true }).click();
    const surface = page.getByRole('application', { name: 'Infrastructure Map' });
    // The layout settles once the edition is in (the layer counts widen the toolbar).
    await expect
      .poll(() => table(page).locator('.inventory-table-head').textContent())
      .toContain(`${mainEdition.length} records`);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const box = (await surface.locator('svg').first().boundingBox())!;
    const mapPoint = async (px: number, py: number) => {
      const svg = surface.locator('svg').first();
      const [x, y, w, h] = (await svg.getAttribute('viewBox'))!.split(' ').map(Number);
      const now = (await svg.boundingBox())!;
      return [x + ((box.x + px - now.x) / now.width) * w, y + ((box.y + py - now.y) / now.height) * h];
    };
    // Pointer events carry whole pixels: the corner point is the first whole pixel inside the map.
    const [px, py] = [Math.ceil(box.x + 2) - box.x, Math.ceil(box.y + 2) - box.y];
    const before = await mapPoint(px, py);
    await page.mouse.move(box.x + px, box.y + py);
    await page.mouse.wheel(0, -200);
    await expect.poll(() => surface.getByLabel('Map zoom').textContent()).not.toBe('100%');
    const after = await mapPoint(px, py);
    expect(after[0]).toBeCloseTo(before[0], 1);
    expect(after[1]).toBeCloseTo(before[1], 1);
  });

  it("draws a record's dot where it lies, names it under the pointer and selects it on a click", async () => {
    const program = await session.start();
    const page = await open(program);
    writeRevisions(program, [change('c-breeze', breeze, 'accepted', { reviewedAt: '2026-12-01T11:00:00Z' })]);
    await page.reload();
    await showMap(page, 'Breeze Park');
    await expect.poll(() => table(page).locator('tbody tr').count()).toBe(1);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const surface = page.getByRole('application', { name: 'Infrastructure Map' });
    // Where the record's map point lies on the screen, from the outlines' view box.
    const place = async () => {
      const svg = surface.locator('svg').first();
      const [x, y, w, h] = (await svg.getAttribute('viewBox'))!.split(' ').map(Number);
      const box = (await svg.boundingBox())!;
      const [mx, my] = project(...breeze.coordinates);
      return { x: box.x + ((mx - x) / w) * box.width, y: box.y + ((my - y) / h) * box.height };
    };
    let at = await place();
    // The record's dot is drawn in its kind's colour at its place, and nothing a few pixels off it.
    const pixel = (dx: number, point = at) =>
      surface.locator('canvas.inventory-markers').evaluate(
        (canvas: HTMLCanvasElement, [px, py]) => {
          const frame = canvas.getBoundingClientRect();
          if (!frame.width || !frame.height) return '#00000000';
          const ratio = canvas.width / frame.width;
          const [cx, cy] = [Math.floor((px - frame.left) * ratio), Math.floor((py - frame.top) * ratio)];
          return `#${[...canvas.getContext('2d')!.getImageData(cx, cy, 1, 1).data].map((part) => part.toString(16).padStart(2, '0')).join('')}`;
        },
        [point.x + dx, point.y],
      );
    const dot = `${kindColours.generation}ff`;
    expect(await pixel(0)).toBe(dot);
    expect(await pixel(6)).toBe('#00000000');

    // Its layer turned off, the dot is gone; turned on again, it is back.
    const generation = page.getByRole('group', { name: 'Asset layers' }).getByRole('button', { name: /^Generation/ });
    await generation.click();
    await expect.poll(() => pixel(0)).toBe('#00000000');
    await generation.click();
    await expect.poll(() => pixel(0)).toBe(dot);
    // A taller map draws the dot at its new place, and nothing where it was.
    const before = at;
    await page.getByRole('separator', { name: 'Resize facility map' }).focus();
    await page.keyboard.press('ArrowDown');
    await expect.poll(async () => (await place()).y).not.toBeCloseTo(before.y, 0);
    at = await place();
    expect(Math.hypot(at.x - before.x, at.y - before.y)).toBeGreaterThan(6);
    expect(await pixel(0, before)).toBe('#00000000');
    expect(await pixel(0)).toBe(dot);
    expect(await pixel(6)).toBe('#00000000');
    // A search that leaves the record out leaves no dot.
    await page.getByLabel('Search Infrastructure Map').fill('Breeze Parkway');
    await expect.poll(() => table(page).locator('tbody tr').count()).toBe(0);
    await expect.poll(() => pixel(0)).toBe('#00000000');
    await page.getByLabel('Search Infrastructure Map').fill('Breeze Park');
    await expect.poll(() => pixel(0)).toBe(dot);

    await page.mouse.move(at.x, at.y);
    await expect.poll(() => surface.getByRole('status').textContent()).toContain('Breeze Park');
    const locate = surface.getByRole('button', { name: 'Locate selected asset' });
    expect(await locate.isDisabled()).toBe(true);
    await page.mouse.down();
    await page.mouse.up();
    await expect.poll(() => locate.isDisabled()).toBe(false);
  });
});

describe('the Infrastructure Map heading', () => {
  it('counts the assets the location filter and the search leave shown, as the asset table does', async () => {
    const program = await session.start();
    const page = await open(program);
    await showMap(page, '');
    const heading = page.locator('.canvas-heading .canvas-count');
    await expect.poll(() => heading.textContent()).toMatch(/^\d+ assets$/);
    const total = Number((await heading.textContent())!.split(' ')[0]);
    const records = async () =>
      Number((await table(page).locator('.inventory-table-head .bar-label').textContent())!.split(' ')[0]);
    await page.getByLabel('Filter infrastructure by country').selectOption('DE');
    await expect.poll(async () => (await heading.textContent()) === `${await records()} of ${total} assets`).toBe(true);
    expect(await records()).toBeLessThan(total);
    await page.getByLabel('Search Infrastructure Map').fill('hydro');
    await expect.poll(async () => (await heading.textContent()) === `${await records()} of ${total} assets`).toBe(true);
    await page.getByLabel('Search Infrastructure Map').fill('');
    await page.getByLabel('Filter infrastructure by country').selectOption('');
    await expect.poll(() => heading.textContent()).toBe(`${total} assets`);
  });
});

describe('site context', () => {
  let server: Server;
  let base = '';
  const asked: string[] = [];
  beforeAll(async () => {
    server = createServer((request, response) => {
      asked.push(request.url ?? '');
      const url = new URL(request.url ?? '/', 'http://127.0.0.1');
      const day = (url.searchParams.get('start') ?? '').slice(0, 10);
      const data = Array.from({ length: 96 }, (_, slot) => ({
        timestamp: new Date(Date.parse(`${day}T00:00:00Z`) + slot * 900_000).toISOString().replace('.000Z', 'Z'),
        values: { wind_onshore: 1000 + slot, wind_offshore: 200, solar: 0 },
      }));
      response.setHeader('Content-Type', 'application/json');
      response.end(
        JSON.stringify({
          schema_version: '2.0',
          endpoint: 'public_power',
          country: url.searchParams.get('country'),
          bidding_zone: null,
          unit: 'MW',
          interval_minutes: 15,
          generated_at: `${day}T23:00:00+00:00`,
          license: 'CC BY 4.0',
          series: [
            { id: 'wind_onshore', unit: 'MW' },
            { id: 'wind_offshore', unit: 'MW' },
            { id: 'solar', unit: 'MW' },
          ],
          data,
        }),
      );
    });
    await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((done) => server.close(() => done())));

  it("shows an asset's site weather and national generation", async () => {
    const program = await session.start(undefined, undefined, { AMPORA_PUBLIC_POWER_BASE: base });
    const page = await open(program);
    writeRevisions(program, [change('c-breeze', breeze, 'accepted', { reviewedAt: '2026-12-01T11:00:00Z' })]);
    await page.reload();
    const weatherUrls: string[] = [];
    await page.route(/\/v1\/archive\?/, (route) => {
      weatherUrls.push(route.request().url());
      const time = Array.from({ length: 24 }, (_, hour) => `${contextDay}T${String(hour).padStart(2, '0')}:00`);
      return route.fulfill({
        status: 200,
        headers: { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'application/json' },
        body: JSON.stringify({
          latitude: 52.0,
          longitude: 10.0,
          utc_offset_seconds: 0,
          hourly_units: { time: 'iso8601', cloud_cover: '%', shortwave_radiation: 'W/m²', wind_speed_10m: 'm/s' },
          hourly: {
            time,
            cloud_cover: time.map(() => 40),
            shortwave_radiation: time.map(() => 0),
            wind_speed_10m: time.map(() => 6.25),
          },
        }),
      });
    });

    await showMap(page, 'Breeze');
    await table(page).getByRole('button', { name: 'Breeze Park' }).click();
    const context = page.getByRole('region', { name: 'Site context' });
    await context.waitFor();
    const dayField = context.getByLabel('Context day (UTC)', { exact: true });
    await dayField.fill(contextDay);
    await dayField.press('Tab');

    await context.getByRole('button', { name: 'Request weather' }).click();
    await context.getByText('24 of 24 hours have all three readings.').waitFor();
    expect(weatherUrls).toHaveLength(1);
    expect(new URL(weatherUrls[0]).searchParams.get('models')).toBe('era5');
    expect(
      await context
        .getByRole('table', { name: `Site weather by UTC hour on ${contextDay}` })
        .locator('tbody tr')
        .first()
        .textContent(),
    ).toBe('00:004006.25');

    await context.getByRole('button', { name: 'Request generation' }).click();
    await context.getByText('96/96 intervals · 15 min').waitFor();
    expect(await context.getByText('Onshore wind · MW').count()).toBe(1);
    expect(asked.some((url) => url.startsWith('/v2/public_power?country=de&'))).toBe(true);
  });
});
