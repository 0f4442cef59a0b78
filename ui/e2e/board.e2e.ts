// End-to-end: the market board of the Map Grid over the loopback transport, on captures with boards
// stored in the program's data folder by the catalogue's own writer before the program starts.
import { afterEach, describe, expect, it } from 'vitest';
import { startDataProxy, type DataProxy } from './data-proxy';
import { testSession, type Program } from './harness';
import { writeHourlyDay } from './hourly-store';
import { outsideWindow } from './layout';
import { boardCapture, dayLabel, dayMs, isoDay, openPage, seed } from './saved-captures';

const session = testSession();
const now = Date.now();
const today = Date.parse(isoDay(now));
// Round trips to the program may be slow on a loaded machine.
const patience = { timeout: 20_000 };
const days = { newest: isoDay(today - dayMs), older: isoDay(today - 2 * dayMs), missing: isoDay(today - 4 * dayMs) };

// The newest capture is an hour old, so the page asks for no automatic refresh.
const twoBoards = seed([
  boardCapture(days.older, today - dayMs + 6 * 3_600_000, 60),
  boardCapture(days.newest, now - 3_600_000, 80),
]);

const open = (program: Program) => openPage(session.browser(), program, '.board-svg');

type Entry = { id: string; boardDay?: string | null };

describe('the market board', () => {
  it('shows the open capture’s board, previews a zone, compares two days and moves to another day', async () => {
    const program = await session.start(undefined, twoBoards);
    const page = await open(program);
    const footer = page.locator('.board-footer');
    await expect.poll(() => footer.textContent(), patience).toContain(`Daily summary · ${dayLabel(days.newest)}`);
    expect(await page.locator('[data-select^="zone:"]').count()).toBe(42);
    const austria = page.locator('[data-select="zone:AT"]');
    expect(await austria.getAttribute('aria-label')).toContain('AT, Austria, market area. Price 80.0 EUR per MWh');
    expect(await page.locator('[data-select="zone:DE-LU"] .board-value').textContent()).toBe('–');

    // A zone selected with the keyboard opens its board preview.
    await austria.focus();
    await page.keyboard.press('Enter');
    const preview = page.getByRole('article', { name: 'Austria' });
    await preview.waitFor();
    expect(await preview.textContent()).toContain(`Bidding zone · Board day ${dayLabel(days.newest)}`);
    expect(await preview.getByRole('region', { name: 'Zone readings' }).textContent()).toContain(
      'Day-ahead price 80 €/MWh Reported',
    );
    expect(await preview.textContent()).toContain('Austria · Gas');
    // The readings views draw the zone's hourly card and its reading history into the preview.
    await preview.getByRole('region', { name: 'Hourly readings · Austria' }).waitFor();
    expect(await preview.getByText('Reading history').count()).toBeGreaterThan(0);

    // Pinned, the preview opens in a reader window of its own, keeping this capture.
    const opened = page.context().waitForEvent('page');
    await preview.getByRole('button', { name: 'Pin Austria in a new window' }).click();
    const reader = await opened;
    const pinned = reader.getByRole('article', { name: 'Austria' });
    await pinned.waitFor();
    expect(await pinned.textContent()).toContain(`Bidding zone · Board day ${dayLabel(days.newest)}`);
    expect(await pinned.getByRole('button', { name: /^Pin / }).count()).toBe(0);
    await expect.poll(() => reader.title(), patience).toBe('Austria — Pinned Item Preview');
    await reader.close();

    // Comparing with the day before opens its saved capture and lists the change per zone.
    await page.getByRole('button', { name: 'Compare', exact: true }).click();
    const comparison = page.getByRole('region', { name: 'Compare board days' });
    expect(await comparison.getByRole('textbox', { name: 'Comparison day' }).inputValue()).toBe(dayLabel(days.older));
    await comparison.getByRole('button', { name: 'Compare days' }).click();
    const row = comparison.locator('tr[data-row="AT"]');
    await row.waitFor();
    expect(await row.locator('td').allTextContents()).toEqual(['60', '80', '+20']);
    await comparison.getByRole('combobox', { name: 'Comparison reading' }).selectOption('gasFill');
    expect(await comparison.locator('tr[data-row="AT"] td').last().textContent()).toBe('0');

    // A requested day whose reply holds another day's board is refused inside the comparison.
    const older = (
      (await program.invoke('list_energy_snapshots').then((reply) => JSON.parse(reply.text))) as Entry[]
    ).find((entry) => entry.boardDay === days.older)!;
    const otherDay = await program.invoke('open_energy_snapshot', { id: older.id });
    await page.route('**/invoke/request_energy_day', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: otherDay.text }),
    );
    await comparison.getByRole('textbox', { name: 'Comparison day' }).fill(days.missing);
    await comparison.getByRole('button', { name: 'Compare days' }).click();
    await expect
      .poll(() => comparison.getByRole('alert').textContent(), patience)
      .toBe('No board is available for this day. See the request in Snapshots.');
    await page.getByRole('button', { name: 'Compare', exact: true }).click();

    // The day picker opens inside the window, under its button.
    const dayButton = page.getByRole('group', { name: 'Board day controls' }).locator('button[aria-expanded]');
    await dayButton.click();
    const picker = page.getByRole('dialog', { name: 'Board day' });
    await picker.waitFor();
    expect(await outsideWindow(page, picker)).toBeNull();
    // It is the Snapshots calendar: the days with a stored board are marked, the others are not.
    const mark = (day: string) => picker.locator(`button[data-day="${day}"] .coverage-mark`).getAttribute('data-mark');
    await expect.poll(() => mark(days.newest), patience).not.toBe('none');
    if (days.older.slice(0, 7) === days.newest.slice(0, 7)) expect(await mark(days.older)).not.toBe('none');
    if (days.missing.slice(0, 7) === days.newest.slice(0, 7)) expect(await mark(days.missing)).toBe('none');
    expect(await picker.getByRole('list', { name: 'Calendar key' }).count()).toBe(1);
    await dayButton.click();

    // The previous board day opens the saved capture of that day.
    await page.getByRole('button', { name: 'Previous board day' }).click();
    await expect
      .poll(() => page.locator('.board-footer').textContent(), patience)
      .toContain(`Daily summary · ${dayLabel(days.older)}`);
    expect(await page.locator('[data-select="zone:AT"]').getAttribute('aria-label')).toContain(
      'Price 60.0 EUR per MWh',
    );
  });

  it('searches for a border and zooms with the keys, keeping the zoom', async () => {
    const program = await session.start(undefined, twoBoards);
    const page = await open(program);
    await page.getByRole('searchbox', { name: 'Search Map Grid' }).fill('AT-CH');
    await expect.poll(() => page.locator('[data-select^="zone:"]').count(), patience).toBe(2);
    expect(await page.locator('[data-select^="border:"]').count()).toBe(1);
    expect(await page.locator('[data-select="border:AT--CH"]').getAttribute('aria-label')).toBe(
      `Connection AT to CH. Net flow 1.30 GW towards AT, ${dayLabel(days.newest)}. Price spread 10.0 EUR per MWh, ${dayLabel(days.newest)}`,
    );
    await page.locator('.board-viewport').focus();
    await page.keyboard.press('0');
    await expect.poll(() => page.evaluate(() => localStorage.getItem('ampora.board-zoom')), patience).toBe('fit');
    await page.getByRole('button', { name: 'Zoom in (+)' }).click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem('ampora.board-zoom')), patience).not.toBe('fit');

    // Zoomed in with a zone far in the north selected, a search centres its match, not the selection.
    const search = page.getByRole('searchbox', { name: 'Search Map Grid' });
    await search.fill('');
    await page.locator('[data-select="zone:NO2"]').focus();
    await page.keyboard.press('Enter');
    await page.getByRole('article', { name: /Norway/ }).waitFor(patience);
    await search.fill('Switzerland');
    const inView = async () => {
      const [tile, frame] = await Promise.all([
        page.locator('[data-select="zone:CH"]').boundingBox(),
        page.locator('.board-viewport').boundingBox(),
      ]);
      return (
        !!tile &&
        !!frame &&
        tile.x >= frame.x &&
        tile.y >= frame.y &&
        tile.x + tile.width <= frame.x + frame.width &&
        tile.y + tile.height <= frame.y + frame.height
      );
    };
    await expect.poll(inView, patience).toBe(true);
  });

  it('says beside "Refresh hours" when a refresh of the shown hours is refused, and keeps them', async () => {
    const program = await session.start(undefined, (home) => {
      twoBoards(home);
      writeHourlyDay(home, days.newest, 6200);
    });
    const page = await open(program);
    await page.locator('[data-select="zone:AT"]').focus();
    await page.keyboard.press('Enter');
    const card = page
      .getByRole('article', { name: 'Austria' })
      .getByRole('region', { name: 'Hourly readings · Austria' });
    await card.waitFor();
    // The stored hours the card shows; a refresh offline is refused as the program refuses one.
    await page.route('**/invoke/energy_hourly_day', async (route) => {
      const asked = route.request().postDataJSON() as { args?: { refresh?: boolean }; refresh?: boolean };
      if ((asked.args?.refresh ?? asked.refresh) !== true) return route.continue();
      await new Promise((done) => setTimeout(done, 300));
      await route.fulfill({ status: 400, contentType: 'text/plain', body: 'The provider could not be reached.' });
    });
    const refresh = card.getByRole('button', { name: /^Refresh/ });
    await refresh.click();
    await expect.poll(() => refresh.textContent()).toBe('Refreshing hours…');
    const said = card.locator('.hourly-footer [role="alert"]');
    await expect
      .poll(() => said.textContent(), patience)
      .toBe('Could not refresh the hours. The provider could not be reached. The stored hours are shown.');
    expect(await refresh.textContent()).toBe('Refresh hours');
    expect(await said.isVisible()).toBe(true);
  });

  it('previews a zone with its hourly card and a 7-day history merged from two captures and a provider range', async () => {
    const proxy = await startDataProxy(days.newest);
    proxies.push(proxy);
    const program = await session.start(undefined, twoBoards, { AMPORA_PROXY_BASE: proxy.base });
    const page = await open(program);
    await page.locator('[data-select="zone:AT"]').focus();
    await page.keyboard.press('Enter');
    const preview = page.getByRole('article', { name: 'Austria' });
    await preview.getByRole('region', { name: 'Hourly readings · Austria' }).waitFor();
    const history = preview.locator('details.reading-history').first();
    await history.locator('summary').click();
    await history.getByRole('button', { name: '7 days' }).click();
    await history.getByRole('button', { name: 'Request history' }).click();
    const rows = history.getByRole('table', { name: 'Daily values' }).locator('tbody tr');
    await expect.poll(() => rows.count(), patience).toBe(7);
    const values = await rows.evaluateAll((list) =>
      list.map((row) => [row.querySelector('th')?.textContent, row.querySelector('td')?.textContent]),
    );
    const day = (count: number) => dayLabel(isoDay(today - count * dayMs));
    expect(values).toEqual([
      [day(1), '80'],
      [day(2), '60'],
      [day(3), '90'],
      [day(4), '90'],
      [day(5), '90'],
      [day(6), '90'],
      [day(7), '90'],
    ]);
    // The same range again within the hour comes from the page's cache.
    await history.getByRole('button', { name: 'Request history' }).click();
    await expect.poll(() => history.getByRole('button', { name: 'Request history' }).isEnabled(), patience).toBe(true);
    expect(proxy.seen.filter((path) => path.startsWith('/api/power/zone/AT'))).toHaveLength(1);
  });
});

let proxies: DataProxy[] = [];
afterEach(async () => {
  await Promise.all(proxies.map((proxy) => proxy.close()));
  proxies = [];
});
