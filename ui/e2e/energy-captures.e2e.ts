// End-to-end: captures made through the commands by the real program, against the loopback data proxy
// and the fake energy-provider companion, whose ENTSO-E progress lines become the page's series count.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { captureFakes, type Companion } from './capture-fakes';
import { testSession, type Environment } from './harness';
import { capture, dayLabel, dayMs, isoDay, listed, openPage, seed, snapshotRow } from './saved-captures';

const session = testSession();
const fakes = captureFakes();

const now = Date.now();
const today = Date.parse(isoDay(now));
const yesterday = isoDay(today - dayMs);
// Days the proxy serves and the page requests: fixed, so the calendar shows them in one month.
const first = '2026-01-05';
const second = '2026-01-06';
const long = { timeout: 90_000, interval: 250 };
const hourMs = 3_600_000;

// The companion's direct ENTSO-E run reports two series checked, then waits for the test.
function steer(companion: Companion, days: string[]) {
  companion.set('.progress', '{"completed": 1, "total": 2}\n{"completed": 2, "total": 2}\n');
  for (const day of days) companion.set(`.${day}.out`, '{"prices": null, "electricity": null}');
}

async function startWith(captures: object[], options: { down?: boolean } = {}) {
  const { proxy, companion, environment } = await fakes.start([first, second, yesterday], options);
  steer(companion, [first, second]);
  const keyed: Environment = { ...environment, ENTSOE_API_KEY: 'entsoe-key' };
  const program = await session.start(undefined, seed(captures), keyed);
  return { proxy, companion, program };
}

const strip = (page: Page) => page.getByRole('region', { name: 'Snapshot capture' });
const stripText = async (page: Page) =>
  (await strip(page).count()) ? ((await strip(page).getByRole('status').textContent()) ?? '') : '';

// The refresh commands the page sends, counted as they leave.
function countRefreshes(page: Page): () => number {
  let sent = 0;
  page.on('request', (request) => {
    if (request.url().endsWith('/invoke/refresh_energy_workspace')) sent += 1;
  });
  return () => sent;
}

async function openSnapshots(page: Page, day: string) {
  await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
  const field = page.getByRole('textbox', { name: 'Go to date' });
  await field.fill(day);
  await field.press('Enter');
  await expect
    .poll(() => page.getByRole('region', { name: 'Snapshot calendar' }).locator('h3').textContent())
    .toBe('January 2026');
}

const fresh = capture('latest', yesterday, now - hourMs, 50, ['DE', 'NO']);

describe('getting the latest data', () => {
  it('shows a failing data service with the back end sentence, then retries into a saved capture', async () => {
    const { proxy, companion, program } = await startWith(
      [capture('latest', yesterday, now - 6 * hourMs, 50, ['DE', 'NO'])],
      { down: true },
    );
    companion.release();
    const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const refreshes = countRefreshes(page);
    await page.goto(program.address);

    // The stale capture's automatic refresh fails: the saved one stays open with its badge.
    await page.locator('.age-badge').waitFor();
    // The back end's sentence leads with the cause the feeds gave, once.
    const sentence =
      'The provider rejected the request. No provider returned market data. Your saved snapshot is still open.';
    await expect.poll(() => stripText(page), long).toBe(`Could not get the latest data. ${sentence}`);
    expect(refreshes()).toBe(1);

    // Asked for by the person, the failure names the market data.
    await page.getByRole('button', { name: 'Get latest data' }).click();
    await expect.poll(() => stripText(page), long).toBe(`Could not refresh market data. ${sentence}`);
    expect(await page.locator('.age-badge').count()).toBe(1);
    const before = (await listed(program)).length;

    // The service is back: Retry captures, shows the running strip, and the notice once saved.
    await proxy.set('up');
    companion.hold();
    await strip(page).getByRole('button', { name: 'Retry' }).click();
    await expect.poll(() => stripText(page), long).toBe('Requesting the latest data');
    expect(await strip(page).getByText('Keep Ampora open.').count()).toBe(1);
    expect(await strip(page).getByLabel('Capture elapsed time').count()).toBe(1);
    companion.release();
    await expect
      .poll(() => stripText(page), long)
      .toMatch(/(^|\. )Saved (the latest snapshot|a partial snapshot\. Open Snapshots for the source results)\.$/);
    expect(await page.locator('.age-badge').count()).toBe(0);
    expect((await listed(program)).length).toBe(before + 1);
    expect(refreshes()).toBe(3);
  }, 240_000);
});

describe('requested days on the Snapshots screen', () => {
  it('requests two days with the ENTSO-E series count of each, then refreshes one source of a day', async () => {
    const { companion, program } = await startWith([fresh]);
    const page = await openPage(session.browser(), program);
    await openSnapshots(page, first);
    await page.getByRole('combobox', { name: 'Snapshot filter' }).selectOption('missing');
    const days = page.getByRole('list', { name: 'Dates without data' });
    await days.getByRole('checkbox', { name: `Select ${dayLabel(first)}` }).check();
    await days.getByRole('checkbox', { name: `Select ${dayLabel(second)}` }).check();
    await page
      .getByRole('region', { name: 'Dates without data' })
      .getByRole('button', { name: 'Request selected days' })
      .click();

    // Both days run at once; each counts its own series.
    await expect
      .poll(() => stripText(page), long)
      .toBe(
        `Requesting ${dayLabel(first)}, ${dayLabel(second)} · 0 of 2 finished · ENTSO-E ${dayLabel(first)} · 2/2 series checked · ENTSO-E ${dayLabel(second)} · 2/2 series checked`,
      );
    companion.release();
    await expect.poll(() => stripText(page), long).toMatch(/^Saved 2 snapshots\./);
    const requested = (await listed(program)).filter(
      (entry) => entry.requestedDate === first || entry.requestedDate === second,
    );
    expect(requested.map((entry) => entry.requestedDate).sort()).toEqual([first, second]);

    // One source of the first day again: a new capture beside the first.
    await page.getByRole('combobox', { name: 'Snapshot filter' }).selectOption('all');
    await page.getByRole('region', { name: 'Snapshot calendar' }).locator(`button[data-day="${first}"]`).click();
    await page.getByRole('button', { name: `Refresh Gas storage for ${dayLabel(first)}` }).click();
    await expect.poll(() => stripText(page), long).toBe('Saved a new snapshot with updated Gas storage readings.');
    expect((await listed(program)).filter((entry) => entry.requestedDate === first).length).toBe(2);
  }, 240_000);
});

describe('a stale capture and the Snapshots screen, in one run', () => {
  it('opens the newest capture, refreshes it once, then requests, refreshes, archives, restores and deletes', async () => {
    const older = isoDay(today - 3 * dayMs);
    const { companion, program } = await startWith([
      capture('dated', older, today - 2 * dayMs, 40, ['DE', 'FR', 'NO']),
      capture('latest', yesterday, now - 6 * hourMs, 50, ['DE', 'NO']),
    ]);
    const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const refreshes = countRefreshes(page);
    await page.goto(program.address);

    // The newest capture opens, over five hours old: the badge, and one automatic refresh.
    await expect.poll(() => page.locator('.canvas-count').textContent(), long).toBe('2 countries');
    expect(await page.locator('.age-badge-text').textContent()).toBe('Saved 6 h ago');
    await expect
      .poll(() => stripText(page), long)
      .toBe('The open snapshot is over 5 hours old. Requesting the latest data');
    companion.release();
    await expect
      .poll(() => stripText(page), long)
      .toMatch(/(^|\. )Saved (the latest snapshot|a partial snapshot\. Open Snapshots for the source results)\.$/);
    expect(await page.locator('.age-badge').count()).toBe(0);
    expect(await page.locator('.canvas-count').textContent()).not.toBe('2 countries');
    await page.waitForTimeout(2_000);
    expect(refreshes()).toBe(1);

    // A requested day, with its series count.
    companion.hold();
    await openSnapshots(page, first);
    await page.getByRole('group', { name: 'Snapshot actions' }).getByRole('button', { name: 'Request data' }).click();
    await expect.poll(() => stripText(page), long).toBe(`Requesting ${dayLabel(first)} · ENTSO-E · 2/2 series checked`);
    companion.release();
    await expect.poll(() => stripText(page), long).toMatch(/^Saved 1 snapshot\./);
    expect((await listed(program)).filter((entry) => entry.requestedDate === first).length).toBe(1);

    // One source again: the new capture is selected.
    await page.getByRole('button', { name: `Refresh Gas storage for ${dayLabel(first)}` }).click();
    await expect.poll(() => stripText(page), long).toBe('Saved a new snapshot with updated Gas storage readings.');
    const revisions = () => listed(program).then((entries) => entries.filter((entry) => entry.requestedDate === first));
    expect((await revisions()).length).toBe(2);

    // Archive the new capture and restore it; then delete the day's two captures.
    const actions = page.getByRole('group', { name: 'Snapshot actions' });
    await actions.getByRole('button', { name: 'Archive snapshot' }).click();
    await expect.poll(async () => (await revisions()).filter((entry) => entry.archived).length, long).toBe(1);
    await actions.getByRole('button', { name: 'Restore snapshot' }).click();
    await expect.poll(async () => (await revisions()).filter((entry) => entry.archived).length, long).toBe(0);
    await actions.getByRole('button', { name: 'Delete 2 snapshots' }).click();
    const confirmation = page.getByRole('alertdialog', { name: 'Confirm deletion' });
    expect(await confirmation.locator('p').textContent()).toBe(
      `Permanently delete 2 snapshots for ${dayLabel(first)}? Files linked by saved chats or deliverables are kept. This action cannot be undone.`,
    );
    await confirmation.getByRole('button', { name: 'Confirm deletion' }).click();
    await expect.poll(async () => (await revisions()).length, long).toBe(0);
    // The notice of an action that captured nothing is the screen's own, not the strip's.
    await page.getByText('Deleted 2 snapshots.').first().waitFor();
    expect(await stripText(page)).toBe('');
    expect(await snapshotRow(page, first).count()).toBe(0);
  }, 240_000);
});

describe('a requested day whose sources cannot be reached', () => {
  it('says once why, leading with the cause, with the day as the page writes it', async () => {
    // Port 9 of the loopback refuses every connection: each source's request fails the same way.
    const program = await session.start(undefined, seed([fresh]), { AMPORA_PROXY_BASE: 'http://127.0.0.1:9/api' });
    const page = await openPage(session.browser(), program);
    await openSnapshots(page, first);
    await page.getByRole('group', { name: 'Snapshot actions' }).getByRole('button', { name: 'Request data' }).click();
    const error = strip(page).locator('.capture-error');
    await error.waitFor(long);
    expect(await error.textContent()).toBe(
      'The provider could not be reached (Gas storage, LNG terminals, Electricity and Day-ahead prices). No readings for 5 Jan 2026.',
    );
    // The screen and the preview leave it to the strip.
    const text = await page.locator('body').innerText();
    expect(text.split('No readings for').length - 1).toBe(1);
    expect(text.split('request needs attention').length - 1).toBe(1);
    expect(await error.textContent()).not.toContain(first);
  }, 120_000);
});
