// End-to-end: the country atlas, the energy data tree and the country preview over the loopback
// transport, on a capture stored in the program's data folder by the catalogue's own writer and the
// built-in infrastructure editions.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { testSession, type Program } from './harness';
import { dayMs, isoDay, openPage, seed, stamp } from './saved-captures';

const session = testSession();
const now = Date.now();
const today = Date.parse(isoDay(now));
const mainEdition = JSON.parse(
  readFileSync(resolve(import.meta.dirname, '../../energy/catalogue/data/main-edition.json'), 'utf8'),
) as { id: string; name: string }[];
const patience = { timeout: 20_000 };
const day = isoDay(today - dayMs);

const cell = (value: number | null, source: string) => ({
  value,
  state: value === null ? 'missing' : 'observed',
  period: day,
  source,
});
const demand = (value: number) => ({
  key: 'demand',
  label: 'Electricity demand',
  value,
  unit: 'GWh',
  source: 'electricity',
});

// Germany and Austria report demand; Denmark has only Energinet's complete national reading.
const capture = {
  capturedAt: stamp(now - 3_600_000),
  marketBoard: {
    day,
    latestDay: null,
    fetchedAt: stamp(now - 3_600_000),
    mode: 'stored-zones',
    zones: [
      {
        code: 'AT',
        label: 'Austria',
        countries: ['AT'],
        price: cell(80, 'prices'),
        demand: cell(7.5, 'electricity'),
        generation: cell(6.25, 'electricity'),
        renewableShare: cell(72, 'electricity'),
        fuelMix: [],
      },
    ],
    countries: [],
    borders: [],
    warnings: [],
  },
  supplementalReadings: [
    {
      source: 'energinet',
      place: 'DK',
      metric: 'demand',
      label: 'Gross consumption',
      value: 90_000,
      unit: 'MWh',
      day,
      basis: 'Hourly gross consumption',
      present: 24,
      expected: 24,
      revisions: [],
      url: 'https://www.energidataservice.dk/',
      termsUrl: 'https://www.energidataservice.dk/',
      retrievedAt: stamp(now - 3_600_000),
      note: '',
    },
  ],
  countries: [
    { code: 'AT', name: 'Austria', region: 'Central-West', loadCoverage: 1, metrics: [demand(170)], notes: [] },
    { code: 'DE', name: 'Germany', region: 'Central-West', loadCoverage: 1, metrics: [demand(1200)], notes: [] },
    { code: 'DK', name: 'Denmark', region: 'Nordic', metrics: [], notes: [] },
  ],
  sources: [
    {
      key: 'electricity',
      name: 'ENTSO-E',
      date: day,
      url: 'https://transparency.entsoe.eu/',
      sample: false,
      attribution: 'ENTSO-E Transparency Platform',
    },
  ],
};

const oneCapture = seed([capture]);
// The page shows the seeded capture once the canvas counts its three countries.
async function open(program: Program) {
  const page = await openPage(session.browser(), program, '.board-svg');
  await expect.poll(() => page.locator('.canvas-count').textContent(), patience).toBe('3 countries');
  return page;
}

describe('the country atlas and the energy data tree', () => {
  it('ranks the countries, opens a country preview with its hourly chart and history, and lists readings and infrastructure in the tree', async () => {
    const program = await session.start(undefined, oneCapture);
    const page = await open(program);
    await page.getByRole('radio', { name: 'Country atlas' }).click();
    const ranked = page.getByRole('region', { name: 'Countries ranked by reported value' });
    await expect.poll(() => ranked.locator('.atlas-rank-row').count(), patience).toBe(3);
    expect(
      await ranked.locator('.atlas-rank-row').evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label'))),
    ).toEqual([
      'Rank 1, Germany, 1,200 GWh',
      'Rank 2, Austria, 170 GWh',
      'Rank 3, Denmark, 90 GWh, Energinet · gross consumption',
    ]);
    expect(await page.locator('[data-select="country:DK"] .atlas-value').textContent()).toBe('90*');

    // Denmark opens its preview: the national reading, the hourly card and the reading history.
    await page.locator('[data-select="country:DK"]').click();
    const preview = page.getByRole('article', { name: 'Denmark' });
    await preview.waitFor(patience);
    expect(await preview.getByRole('region', { name: 'National electricity demand' }).textContent()).toContain(
      'Energinet · Gross consumption · 90 GWh',
    );
    await preview.getByRole('region', { name: 'Hourly readings · Denmark' }).waitFor(patience);
    expect(await preview.getByText('Reading history').count()).toBeGreaterThan(0);

    // The Tree View lists the capture's readings and the built-in inventory by country.
    await page.getByRole('button', { name: 'Tree View', exact: true }).click();
    const tree = page.getByRole('tree', { name: 'Energy data tree' });
    const names = () => tree.locator('[role="treeitem"] .tree-name').allTextContents();
    await expect.poll(names, patience).toContain('Other locations');
    expect(await names()).toEqual(expect.arrayContaining(['Central-West', 'Austria', 'Germany', 'Nordic']));
    await tree.locator('[data-row-id="DE"]').click();
    await tree.locator('[data-row-id="DE"]').click();
    await expect.poll(names, patience).toEqual(expect.arrayContaining(['Electricity', 'Infrastructure']));
    await tree.locator('[data-row-id="DE/electricity"]').click();
    await tree.locator('[data-row-id="DE/demand"]').click();
    expect(await tree.locator('[data-row-id="DE/demand"] .tree-value').textContent()).toBe('1200 GWh');
    await page.getByRole('article', { name: 'Germany' }).waitFor(patience);
  });

  it('finds an asset by search in the tree and keeps it open and in view once the search is cleared', async () => {
    const program = await session.start(undefined, oneCapture);
    const page = await open(program);
    const asset = mainEdition[0];
    await page.getByRole('button', { name: 'Tree View', exact: true }).click();
    await page.getByLabel('Search Tree View').fill(asset.name);
    const row = page.getByRole('tree', { name: 'Energy data tree' }).locator(`[data-row-id="asset/${asset.id}"]`);
    await row.click(patience);
    await expect.poll(() => row.getAttribute('aria-selected'), patience).toBe('true');
    await page.getByRole('article', { name: asset.name }).waitFor(patience);
    // Without the search the whole tree is back, opened at the selected asset.
    await page.getByLabel('Search Tree View').fill('');
    await expect.poll(() => page.locator('[role="treeitem"]').count(), patience).toBeGreaterThan(5);
    await expect.poll(() => row.getAttribute('aria-selected'), patience).toBe('true');
    expect(await row.isVisible()).toBe(true);
  });

  it('shows a failed edition load in the Tree View with Retry, and the inventory after it', async () => {
    const program = await session.start(undefined, oneCapture);
    const page = await open(program);
    let failing = true;
    await page.route(/\/assets\/main-edition-[^/]+\.json$/, (route) =>
      failing ? route.fulfill({ status: 500, body: 'no' }) : route.continue(),
    );
    // The page reads the editions ahead once the workspace opened: this start's read fails.
    await page.reload();
    await page.getByRole('button', { name: 'Tree View', exact: true }).click();
    const alert = page.locator('.energy-canvas').getByRole('alert');
    await expect
      .poll(() => alert.textContent(), patience)
      .toContain('Cannot read the bundled infrastructure database.');
    failing = false;
    await alert.getByRole('button', { name: 'Retry' }).click();
    const tree = page.getByRole('tree', { name: 'Energy data tree' });
    await expect
      .poll(() => tree.locator('[role="treeitem"] .tree-name').allTextContents(), patience)
      .toContain('Other locations');
    expect(await alert.count()).toBe(0);
  });
});
