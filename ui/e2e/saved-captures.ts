// Saved captures for the page's end-to-end tests: capture files stored in the program's data folder by
// the catalogue's own writer before the program starts, and the page opened on them.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { expect } from 'vitest';
import { buildDir, type Program } from './harness';

const seeder = join(buildDir, 'tests', 'ampora_capture_seeder');
const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

export const dayMs = 86_400_000;
export const isoDay = (time: number) => new Date(time).toISOString().slice(0, 10);
export const stamp = (time: number) => new Date(time).toISOString().replace(/\.(\d{3})Z$/, '.$1000000Z');
export const dayLabel = (day: string) =>
  `${Number(day.slice(8))} ${months[Number(day.slice(5, 7)) - 1]} ${day.slice(0, 4)}`;

function trade(product: string, isin: string, day: string, deliveryStart: string, price: number) {
  return {
    isin,
    productCode: 'P',
    product,
    tenor: 'Month',
    deliveryStart,
    settlement: 'Physical',
    commodity: 'Gas',
    tradeTime: `${day}T15:04:05Z`,
    price,
    unit: 'EUR/MWh',
  };
}

const countries = {
  DE: { code: 'DE', name: 'Germany', region: 'Central-West', metrics: [], notes: [] },
  FR: { code: 'FR', name: 'France', region: 'Central-West', metrics: [], notes: [] },
  NO: { code: 'NO', name: 'Norway', region: 'Nordic', metrics: [], notes: [] },
};

// A capture with EEX trades reported for `day`: a latest capture with a board of that day, or a
// board-less capture requested for the day.
export function capture(
  kind: 'latest' | 'dated',
  day: string,
  capturedAt: number,
  price: number,
  codes: (keyof typeof countries)[],
) {
  const board = {
    day,
    latestDay: null,
    fetchedAt: stamp(capturedAt),
    mode: 'stored-zones',
    zones: [],
    countries: [],
    borders: [],
    warnings: [],
  };
  return {
    capturedAt: stamp(capturedAt),
    ...(kind === 'dated' ? { requestedDay: day } : { marketBoard: board }),
    ...futuresOf(day, price),
    countries: codes.map((code) => countries[code]),
    sources: [],
  };
}

// The EEX feed of a capture that reported TTF trades on `day`: the next two months, at `price` and 2 more.
export function futuresOf(day: string, price: number) {
  const start = new Date(Date.parse(day));
  const month = (ahead: number) => isoDay(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + ahead, 1));
  return {
    feedResults: [
      { key: 'eex', status: 'available', detail: 'Futures trades.', outcome: 'reported', reportedDate: day },
    ],
    eexTrades: [
      trade('EEX TTF Natural Gas Month Future', 'DE000TTF0001', day, month(1), price),
      trade('EEX TTF Natural Gas Month Future', 'DE000TTF0002', day, month(2), price + 2),
    ],
  };
}

const cell = (value: number | null, period: string, source: string) => ({
  value,
  state: value === null ? 'missing' : 'observed',
  period,
  source,
});

// A capture whose board of `day` prices Austria and Switzerland and carries Austria's gas fill.
export function boardCapture(day: string, capturedAt: number, austria: number) {
  const zone = (code: string, label: string, countries: string[], price: number | null) => ({
    code,
    label,
    countries,
    price: cell(price, day, 'prices'),
    demand: cell(price === null ? null : 7.5, day, 'electricity'),
    generation: cell(price === null ? null : 6.25, day, 'electricity'),
    renewableShare: cell(price === null ? null : 72, day, 'electricity'),
    fuelMix:
      price === null
        ? []
        : [
            { fuel: 'hydro', value: 4.5 },
            { fuel: 'gas', value: 1.75 },
          ],
  });
  const gasDay = `${isoDay(Date.parse(day) - dayMs)} · gas day`;
  return {
    capturedAt: stamp(capturedAt),
    marketBoard: {
      day,
      latestDay: null,
      fetchedAt: stamp(capturedAt),
      mode: 'stored-zones',
      zones: [
        zone('AT', 'Austria', ['AT'], austria),
        zone('CH', 'Switzerland', ['CH'], 70),
        zone('DE-LU', 'Germany and Luxembourg', ['DE', 'LU'], null),
      ],
      countries: [
        {
          code: 'AT',
          name: 'Austria',
          zones: ['AT'],
          gasFill: cell(81.5, gasDay, 'storage'),
          gasStock: cell(70.2, gasDay, 'storage'),
          gasWithdrawal: cell(null, gasDay, 'storage'),
          lngSendOut: cell(null, gasDay, 'lng'),
        },
      ],
      borders: [
        { id: 'AT--CH', from: 'AT', to: 'CH', flow: cell(-1.3, day, 'electricity'), spread: cell(10, day, 'prices') },
      ],
      warnings: ['Zone and country memberships follow the current application registry.'],
    },
    countries: [{ code: 'AT', name: 'Austria', region: 'Central-West', metrics: [], notes: [] }],
    sources: [],
  };
}

// Stores the captures in the program's library folder through the catalogue's writer.
export function seed(captures: object[]): (home: string) => void {
  return (home) => {
    const files = captures.map((value, index) => {
      const path = join(home, `capture-${index}.json`);
      writeFileSync(path, JSON.stringify(value));
      return path;
    });
    const library = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library');
    mkdirSync(library, { recursive: true });
    execFileSync(seeder, [library, ...files]);
  };
}

// One dated capture a day, captured at 06:00 UTC of its day, for the `count` days ending yesterday, stored by
// the catalogue's writer: a long catalogue without a capture file written for each day.
// Daily captures ending yesterday; each a copy of the capture file `template` when given, else of a
// two-country capture.
export function seedDaily(count: number, template?: string): (home: string) => void {
  return (home) => {
    const library = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library');
    mkdirSync(library, { recursive: true });
    if (count === 0) return;
    let capture = template;
    if (!capture) {
      capture = join(home, 'capture.json');
      writeFileSync(
        capture,
        JSON.stringify({ capturedAt: '2026-01-01T06:00:00Z', countries: [countries.DE, countries.NO], sources: [] }),
      );
    }
    const first = isoDay(Date.parse(isoDay(Date.now())) - count * dayMs);
    execFileSync(seeder, [library, '--daily', first, String(count), capture]);
  };
}

// A page on the program once `ready` shows, with no page error while it opened.
// `before` runs on the page before it loads (routes, init scripts).
export async function openPage(
  browser: Browser,
  program: Program,
  ready = '.canvas-heading',
  before: (page: Page) => Promise<void> = async () => {},
): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await before(page);
  await page.goto(program.address);
  // The built-in example shows at once; the saved capture has replaced it once the project is open.
  await expect.poll(() => page.locator('.workspace-build').textContent(), { timeout: 20_000 }).toBe('Local workspace');
  await page.locator(ready).waitFor();
  expect(problems).toEqual([]);
  return page;
}

// A saved capture's row on the Snapshots screen, by the label that starts with its day.
export const snapshotRow = (page: Page, day: string) =>
  page
    .getByRole('list', { name: 'Snapshots' })
    .locator('.snapshot-row-open')
    .filter({ has: page.locator('.snapshot-row-label', { hasText: new RegExp(`^${dayLabel(day)}`) }) });

export type Entry = { id: string; archived: boolean; requestedDate?: string | null; coverage?: string };

export async function listed(program: Program): Promise<Entry[]> {
  const reply = await program.invoke('list_energy_snapshots');
  expect(reply.status).toBe(200);
  return JSON.parse(reply.text) as Entry[];
}
