// End-to-end: the energy views over the loopback transport, on captures stored in the program's data
// folder by the catalogue's own writer before the program starts.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { setSource, testSession, type Program } from './harness';
import { capture, dayLabel, dayMs, isoDay, listed, openPage, seed, snapshotRow } from './saved-captures';

const session = testSession();
const now = Date.now();
const today = Date.parse(isoDay(now));
const days = { newest: isoDay(today - dayMs), older: isoDay(today - 2 * dayMs), oldest: isoDay(today - 3 * dayMs) };

// Two board-less captures of earlier days and the newest latest capture, an hour old: fresh, so the
// page asks for no automatic refresh. The built-in capture joins them as the catalogue's fourth row.
const threeCaptures = seed([
  capture('dated', days.oldest, today - 2 * dayMs + 6 * 3_600_000, 40, ['DE', 'FR', 'NO']),
  capture('dated', days.older, today - dayMs + 6 * 3_600_000, 45, ['DE', 'FR', 'NO']),
  capture('latest', days.newest, now - 3_600_000, 50, ['DE', 'NO']),
]);

const open = (program: Program): Promise<Page> => openPage(session.browser(), program);
const row = snapshotRow;

describe('the Data Canvas on saved captures', () => {
  it('opens on the newest capture, keeps the chosen region, and sends a board-less Map Grid to the snapshots', async () => {
    const program = await session.start(undefined, threeCaptures);
    const page = await open(program);
    await expect.poll(() => page.locator('.canvas-count').textContent()).toBe('2 countries');
    expect(await page.locator('.canvas-heading h3').textContent()).toBe('Map Grid');
    const region = page.getByRole('combobox', { name: 'Region' });
    expect(await region.locator('option').allTextContents()).toEqual(['All regions', 'Central-West', 'Nordic']);
    await region.selectOption('Nordic');
    expect(await page.evaluate(() => localStorage.getItem('ampora.region'))).toBe('Nordic');
    await page.reload();
    await expect
      .poll(() => page.locator('.workspace-build').textContent(), { timeout: 20_000 })
      .toBe('Local workspace');
    await expect.poll(() => page.getByRole('combobox', { name: 'Region' }).inputValue()).toBe('Nordic');

    // An earlier capture has no board: the Map Grid says so and offers the snapshots.
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    const list = page.getByRole('list', { name: 'Snapshots' });
    await expect.poll(() => list.getByRole('listitem').count()).toBe(4);
    expect(await list.getByRole('listitem').first().textContent()).toContain(`${dayLabel(days.newest)} · latest feeds`);
    expect(await list.getByRole('listitem').first().textContent()).toContain('In use');
    await row(page, days.older).click();
    await page.getByRole('button', { name: 'Open snapshot' }).click();
    await page.getByRole('button', { name: 'Map Grid', exact: true }).click();
    await expect.poll(() => page.locator('.canvas-count').textContent()).toBe('3 countries');
    expect(await page.getByText('This snapshot contains country summaries').count()).toBe(1);
    await page.getByRole('button', { name: 'Browse snapshots' }).click();
    await expect.poll(() => list.getByRole('listitem').count()).toBe(4);
  });

  it('draws the Futures curve compared with the newest earlier trading day', async () => {
    const program = await session.start(undefined, threeCaptures);
    // The futures source is off until the person turns it on.
    await setSource(program, 'eex', true);
    const page = await open(program);
    await page.getByRole('button', { name: 'Futures', exact: true }).click();
    await expect.poll(() => page.locator('.canvas-count').textContent()).toBe('1 market');
    const curve = page.getByRole('img', { name: 'TTF Natural Gas forward curve' });
    await curve.waitFor();
    const compare = page.getByRole('combobox', { name: 'Compare with trading day' });
    await expect.poll(() => compare.inputValue()).toBe(days.older);
    await expect
      .poll(() => curve.getAttribute('aria-description'))
      .toContain(`A thin grey line shows the curve on ${dayLabel(days.older)}.`);
    await compare.selectOption(days.oldest);
    await expect
      .poll(() => curve.getAttribute('aria-description'))
      .toContain(`A thin grey line shows the curve on ${dayLabel(days.oldest)}.`);
    expect(await page.evaluate(() => localStorage.getItem('ampora.layout'))).toBe('market');
  });
});

describe('a stale capture', () => {
  it('gets the age badge and one automatic refresh', async () => {
    const program = await session.start(
      undefined,
      seed([capture('latest', days.newest, now - 6 * 3_600_000, 50, ['DE', 'NO'])]),
    );
    const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const refreshes: string[] = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/invoke/refresh_energy_workspace')) refreshes.push(request.url());
    });
    await page.goto(program.address);
    // The built-in example shows first; the saved capture replaces it once the project is open.
    await expect
      .poll(() => page.locator('.workspace-build').textContent(), { timeout: 20_000 })
      .toBe('Local workspace');
    await expect.poll(() => page.locator('.age-badge-text').textContent()).toBe('Saved 6 h ago');
    await expect.poll(() => refreshes.length, { timeout: 20_000 }).toBe(1);
    await page.waitForTimeout(2_000);
    expect(refreshes.length).toBe(1);
  });
});

describe('the Snapshots screen on saved captures', () => {
  it('archives, restores and deletes a capture through the back end, and keeps the open one from deletion', async () => {
    const program = await session.start(undefined, threeCaptures);
    const page = await open(program);
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    const list = page.getByRole('list', { name: 'Snapshots' });
    await expect.poll(() => list.getByRole('listitem').count()).toBe(4);

    // The capture in use cannot be deleted: the page refuses before asking the back end.
    await row(page, days.newest).click();
    const actions = page.getByRole('group', { name: 'Snapshot actions' });
    await expect.poll(() => actions.getByText('Open another snapshot before deleting the one in use.').count()).toBe(1);
    expect(await actions.getByRole('button', { name: 'Delete snapshot' }).isDisabled()).toBe(true);

    // Archive the oldest: it leaves All and is archived in the catalogue.
    await row(page, days.oldest).click();
    await actions.getByRole('button', { name: 'Archive snapshot' }).click();
    await expect
      .poll(async () => (await listed(program)).find((entry) => entry.requestedDate === days.oldest)?.archived)
      .toBe(true);
    await actions.getByRole('button', { name: 'Restore snapshot' }).click();
    await expect
      .poll(async () => (await listed(program)).find((entry) => entry.requestedDate === days.oldest)?.archived)
      .toBe(false);

    // Restoring shows the capture's day; delete the day's one capture after confirming.
    await page.getByText('Restored 1 snapshot.').first().waitFor();
    await actions.getByRole('button', { name: 'Delete 1 snapshot' }).click();
    const confirmation = page.getByRole('alertdialog', { name: 'Confirm deletion' });
    expect(await confirmation.locator('p').textContent()).toBe(
      `Permanently delete 1 snapshot for ${dayLabel(days.oldest)}? Files linked by saved chats or deliverables are kept. This action cannot be undone.`,
    );
    await confirmation.getByRole('button', { name: 'Confirm deletion' }).click();
    await expect
      .poll(async () => (await listed(program)).map((entry) => entry.requestedDate ?? null))
      .toEqual([null, days.older, null]);
    await expect.poll(() => list.getByRole('listitem').count()).toBe(3);
  });

  it('goes to a typed day, refuses an impossible one, and pages a month from 31 January', async () => {
    const program = await session.start(undefined, threeCaptures);
    const page = await open(program);
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    const field = page.getByRole('textbox', { name: 'Go to date' });
    await field.fill('30/02/2026');
    await field.press('Enter');
    expect(await page.getByRole('alert').filter({ hasText: 'Enter YYYY-MM-DD' }).textContent()).toBe(
      'Enter YYYY-MM-DD or DDMMYYYY through today.',
    );
    await field.fill('2026-01-31');
    await field.press('Enter');
    const calendar = page.getByRole('region', { name: 'Snapshot calendar' });
    await expect.poll(() => calendar.locator('h3').textContent()).toBe('January 2026');
    await calendar.locator('button[data-day="2026-01-31"]').focus();
    await page.keyboard.press('PageDown');
    await expect.poll(() => calendar.locator('h3').textContent()).toBe('February 2026');
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('data-day'))).toBe('2026-02-28');
  });
});
