// End-to-end: reading histories, hourly readings and cited readings against the real program. Captures
// are stored by the catalogue's own writer and hourly days written into the program's hourly store before
// it starts; provider ranges come from a loopback data proxy that counts its requests.
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { zoneFields } from '../src/readings/history-fields';
import { loadHistory, type HistoryDeps } from '../src/readings/load-history';
import { RangeCache } from '../src/readings/range-cache';
import { startDataProxy, type DataProxy } from './data-proxy';
import { testSession, type Program } from './harness';
import { showPane } from './panes';
import { writeHourlyDay } from './hourly-store';
import { seed } from './saved-captures';

const session = testSession();

const dayMs = 86_400_000;
const isoDay = (time: number) => new Date(time).toISOString().slice(0, 10);
const today = isoDay(Date.now());
const daysAgo = (count: number) => isoDay(Date.parse(today) - count * dayMs);

// A capture whose market board holds one zone, AT, with its day-ahead price of `day`.
function boardCapture(day: string, capturedAt: string, price: number) {
  const cell = (value: number | null, source: string) => ({
    value,
    state: value === null ? 'missing' : 'observed',
    period: day,
    source,
  });
  return {
    capturedAt,
    marketBoard: {
      day,
      latestDay: null,
      fetchedAt: capturedAt,
      mode: 'stored-zones',
      zones: [
        {
          code: 'AT',
          label: 'AT',
          countries: ['AT'],
          price: cell(price, 'prices'),
          demand: cell(null, 'electricity'),
          generation: cell(null, 'electricity'),
          renewableShare: cell(null, 'electricity'),
          fuelMix: [],
        },
      ],
      countries: [],
      borders: [],
      warnings: [],
    },
    countries: [{ code: 'AT', name: 'Austria', region: 'Central-West', metrics: [], notes: [] }],
    sources: [],
  };
}

// The data proxy: day-ahead price ranges of AT, the market day yesterday; refuses while `failing`.
type Proxy = DataProxy;
const startProxy = () => startDataProxy(daysAgo(1));

let proxies: Proxy[] = [];
afterEach(async () => {
  await Promise.all(proxies.map((proxy) => proxy.close()));
  proxies = [];
});

async function programWithProxy(prepare: (home: string) => void): Promise<{ program: Program; proxy: Proxy }> {
  const proxy = await startProxy();
  proxies.push(proxy);
  const program = await session.start(undefined, prepare, { AMPORA_PROXY_BASE: proxy.base });
  return { program, proxy };
}

// The page's history loader, sending its commands over the loopback transport as the page does.
function pageDeps(program: Program, cache: RangeCache, sent: Record<string, unknown>[]): HistoryDeps {
  return {
    desktop: true,
    cache,
    today: () => today,
    invoke: async (command, args) => {
      if (command === 'provider_reading_history') sent.push(args);
      const reply = await program.invoke(command, args);
      if (reply.status !== 200) throw reply.text;
      return JSON.parse(reply.text);
    },
  };
}

describe('reading history over the loopback transport', () => {
  // The history is mounted by the board and country previews, which other views bring; the page's own
  // loader is driven here against the real program.
  it('merges seven days from two captures and a provider range, asking the proxy once within the hour', async () => {
    const { program, proxy } = await programWithProxy((home) =>
      seed([
        boardCapture(daysAgo(3), `${daysAgo(2)}T06:00:00Z`, 70),
        boardCapture(daysAgo(2), `${daysAgo(1)}T06:00:00Z`, 75),
      ])(home),
    );
    const sent: Record<string, unknown>[] = [];
    const cache = new RangeCache();
    const request = {
      field: zoneFields[0],
      place: 'AT',
      scope: 'zone' as const,
      current: null,
      from: daysAgo(6),
      to: today,
    };
    const result = await loadHistory(request, pageDeps(program, cache, sent));
    expect(result.warnings).toEqual([]);
    expect(result.points.map((point) => [point.date, point.value, point.status, point.source])).toEqual([
      [daysAgo(6), 90, 'Reported', 'ENTSO-E · day-ahead price'],
      [daysAgo(5), 90, 'Reported', 'ENTSO-E · day-ahead price'],
      [daysAgo(4), 90, 'Reported', 'ENTSO-E · day-ahead price'],
      [daysAgo(3), 70, 'Reported', 'prices'],
      [daysAgo(2), 75, 'Reported', 'prices'],
      [daysAgo(1), 90, 'Reported', 'ENTSO-E · day-ahead price'],
      [today, null, 'Outside returned range', `ENTSO-E · range ends ${daysAgo(1)}`],
    ]);
    expect(sent).toEqual([{ provider: 'zone-price', place: 'AT', from: daysAgo(6), to: today, refresh: false }]);
    expect(proxy.seen).toEqual([`/api/power/zone/AT?date=${today}`]);

    await loadHistory(request, pageDeps(program, cache, sent));
    expect(sent).toHaveLength(1);
    expect(proxy.seen).toHaveLength(1);
  });

  it("reports a failed range with the back end's sentence and asks again with refresh true", async () => {
    const { program, proxy } = await programWithProxy((home) =>
      seed([boardCapture(daysAgo(2), `${daysAgo(1)}T06:00:00Z`, 75)])(home),
    );
    const sent: Record<string, unknown>[] = [];
    const cache = new RangeCache();
    const request = {
      field: zoneFields[0],
      place: 'AT',
      scope: 'zone' as const,
      current: null,
      from: daysAgo(4),
      to: daysAgo(1),
    };
    proxy.failing = true;
    const failed = await loadHistory(request, pageDeps(program, cache, sent));
    expect(failed.warnings).toEqual(['Range request failed. The provider rejected the request.']);
    expect(failed.points.map((point) => point.status)).toEqual([
      'Source error',
      'Source error',
      'Reported',
      'Source error',
    ]);
    proxy.failing = false;
    const again = await loadHistory(request, pageDeps(program, cache, sent));
    expect(sent.map((args) => args.refresh)).toEqual([false, true]);
    expect(again.warnings).toEqual([]);
    expect(again.points.map((point) => point.value)).toEqual([90, 90, 75, 90]);
    expect(proxy.seen).toHaveLength(2);
  });
});

async function openPage(program: Program): Promise<{ page: Page; problems: string[] }> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(program.address);
  await page.locator('.canvas-heading').waitFor();
  return { page, problems };
}

type LibraryInfo = {
  root: string;
  projects: { id: string; name: string }[];
  items: { id: string; kind: string; project: string; title: string }[];
};

// Stores a deliverable citing the newest capture through the library's own batch write.
async function storeDeliverable(
  program: Program,
  title: string,
  format: string,
  body: (captureId: string) => string,
): Promise<string> {
  const info = JSON.parse((await program.invoke('library_info')).text) as LibraryInfo;
  const rows = JSON.parse((await program.invoke('list_energy_snapshots')).text) as { id: string; capturedAt: string }[];
  const capture = [...rows]
    .filter((row) => info.items.some((item) => item.id === row.id))
    .sort((a, b) => (a.capturedAt < b.capturedAt ? 1 : -1))[0];
  const project = info.items.find((item) => item.id === capture.id)!.project;
  const item = {
    id: `disk-item-${crypto.randomUUID()}`,
    project,
    title,
    body: body(capture.id),
    kind: 'deliverable',
    format,
    sources: [capture.id],
  };
  const stored = await program.invoke('library_store_records', { rows: [{ item }], expectedRoot: info.root });
  expect(stored.status, stored.text).toBe(200);
  return capture.id;
}

describe('cited and hourly readings in the page', () => {
  it('opens a cited reading from an HTML deliverable and says which one it cannot find', async () => {
    const { program } = await programWithProxy((home) =>
      seed([boardCapture(daysAgo(2), `${daysAgo(1)}T06:00:00Z`, 75)])(home),
    );
    await storeDeliverable(program, 'Prices.html', 'HTML', (captureId) => {
      const cite = (day: string) => ({ captureId, place: 'AT', metric: 'price', source: 'marketBoard', day });
      return `<!doctype html>\n<!-- Ampora-Sources: ["${captureId}"] -->\n<!-- Ampora-Readings: ${JSON.stringify([cite(daysAgo(2)), cite(daysAgo(5)), { ...cite(daysAgo(2)), captureId: 'elsewhere' }])} -->\n<p>Austria cleared at 75 €/MWh.</p>`;
    });
    const { page, problems } = await openPage(program);
    const list = await showPane(page, 'Deliverables');
    await list.getByRole('button', { name: 'Prices.html', exact: true }).click();
    const preview = page.getByRole('region', { name: 'Item Preview — Prices.html' });
    await preview.getByText('Source readings (2)').click();
    await preview.getByRole('button', { name: `Open AT · Day-ahead price · ${daysAgo(2)} · Market board` }).click();
    const opened = preview.getByRole('region', { name: 'Cited reading' });
    await expect.poll(() => opened.textContent(), { timeout: 20_000 }).toContain('AT · Day-ahead price75 €/MWh');
    expect(await opened.textContent()).toContain(`${daysAgo(2)} · prices`);
    await opened.getByRole('button', { name: 'Back to citations' }).click();
    await preview.getByRole('button', { name: `Open AT · Day-ahead price · ${daysAgo(5)} · Market board` }).click();
    await expect
      .poll(() => preview.getByRole('alert').textContent(), { timeout: 20_000 })
      .toBe('Could not find this reading in the cited snapshot.');
    expect(problems).toEqual([]);
  });

  // The hourly card is mounted by the board preview, which the market board brings; here the chart of the
  // visualization pane receives the board day's hourly readings from the hourly store.
  it("gives a chart the board day's hourly readings", async () => {
    const boardDay = daysAgo(2);
    const { program } = await programWithProxy((home) => {
      seed([boardCapture(boardDay, `${daysAgo(1)}T06:00:00Z`, 75)])(home);
      writeHourlyDay(home, boardDay, 6200.5);
    });
    await storeDeliverable(
      program,
      'Load.d3.js',
      'Visualization',
      () => "root.textContent = hourly ? hourly.day + ' ' + hourly.zones.AT.loadMw[0] : 'none';",
    );
    const { page, problems } = await openPage(program);
    const list = await showPane(page, 'Deliverables');
    await list.getByRole('button', { name: 'Load.d3.js', exact: true }).click();
    await showPane(page, 'Visualization');
    const chart = page
      .frameLocator('iframe[title="Visualization preview"]')
      .frameLocator('iframe[title="Interactive chart"]')
      .locator('#chart');
    await expect.poll(() => chart.textContent(), { timeout: 30_000 }).toBe(`${boardDay} 6200.5`);
    expect(problems).toEqual([]);
  });
});
