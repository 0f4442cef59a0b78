// End-to-end: the Snapshots screen's list keeps only the rows in view in the page, however many
// captures the catalogue holds, in Chromium's real layout.
import { describe, expect, it } from 'vitest';
import { testSession } from './harness';
import { capture, dayLabel, dayMs, isoDay, openPage, seed, seedDaily, snapshotRow } from './saved-captures';

const session = testSession();
const captures = 300;
// A screenful of 44-pixel rows at 1440x900, a part row, and six rows of overscan either side.
const mostRows = 40;

describe('the Snapshots list', () => {
  it('keeps a screenful of rows at the top and the bottom of a long catalogue', async () => {
    const program = await session.start(undefined, seedDaily(captures));
    // The list's reply is held back until the screen has been seen while it loads: no count, no empty list.
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    let asked = 0;
    const page = await openPage(session.browser(), program, '.ev-canvas', async (page) => {
      // The newest capture is a day old; the test leaves the outside world alone.
      await page.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
      await page.route('**/invoke/list_energy_snapshots', async (route) => {
        asked += 1;
        await held;
        await route.continue();
      });
      // The start asks for the list once the capture is open, before the screen is in the page.
      await page.addInitScript(() => {
        const send = window.fetch;
        const seen = window as { screenAtListRequest?: boolean };
        window.fetch = (input, init) => {
          const address = input instanceof Request ? input.url : String(input);
          if (address.endsWith('/invoke/list_energy_snapshots'))
            seen.screenAtListRequest ??= document.querySelector('.snapshots-screen') !== null;
          return send(input, init);
        };
      });
    });
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    const section = page.locator('section.snapshot-list');
    await section.getByText('Loading snapshots…').waitFor();
    expect(await page.evaluate(() => (window as { screenAtListRequest?: boolean }).screenAtListRequest)).toBe(false);
    expect((await section.locator('h3').textContent())!.trim()).toBe('Stored snapshots');
    expect(await section.getByText('No snapshots match this filter.').count()).toBe(0);
    // The screen waits for the start's list rather than asking again.
    expect(asked).toBe(1);
    release();
    const list = page.getByRole('list', { name: 'Snapshots' });
    await list.locator('.snapshot-row').first().waitFor({ timeout: 60_000 });
    // The built-in example is listed too, but it was never stored, so the count leaves it out.
    expect(await page.locator('.snapshot-list .count').textContent()).toBe(String(captures));
    expect(await list.locator('.snapshot-row').count()).toBeLessThanOrEqual(mostRows);

    // The pane's body is the one scroller: nothing between it and the list scrolls, and scrolling
    // it brings the oldest capture into view.
    const body = page.locator('#panel-content-canvas .pane-body');
    const nested = await list.evaluate((element) => {
      const scrolling: string[] = [];
      for (
        let node: Element | null = element;
        node && !node.classList.contains('pane-body');
        node = node.parentElement
      ) {
        if (getComputedStyle(node).overflowY !== 'visible' && node.scrollHeight > node.clientHeight + 1)
          scrolling.push(node.className);
      }
      return scrolling;
    });
    expect(nested).toEqual([]);
    await body.evaluate((box) => box.scrollTo({ top: box.scrollHeight }));
    const oldest = dayLabel(isoDay(Date.parse(isoDay(Date.now())) - captures * dayMs));
    await expect
      .poll(() =>
        list
          .locator('.snapshot-row-label')
          .filter({ hasText: new RegExp(`^${oldest}`) })
          .count(),
      )
      .toBe(1);
    expect(await list.locator('.snapshot-row').count()).toBeLessThanOrEqual(mostRows);
    const box = await body.evaluate((element) => ({ client: element.clientHeight, scroll: element.scrollHeight }));
    expect(box.scroll).toBeGreaterThan(box.client * 10);
    // The last row ends where the list does: the rows' places agree with the list's start.
    const ends = await list.evaluate((element) => {
      const rows = [...element.querySelectorAll('.snapshot-row')].map((row) => row.getBoundingClientRect().bottom);
      return { list: element.getBoundingClientRect().bottom, last: Math.max(...rows) };
    });
    expect(Math.abs(ends.list - ends.last)).toBeLessThanOrEqual(1);
  }, 120_000);

  it('marks an older capture the page cannot read before anyone opens it, and its day as an error', async () => {
    const today = Date.parse(isoDay(Date.now()));
    const older = isoDay(today - 2 * dayMs);
    const unreadable = capture('dated', older, today - dayMs, 45, ['DE']);
    unreadable.eexTrades[0].settlement = 'Financial';
    const newest = capture('latest', isoDay(today - dayMs), Date.now() - 3_600_000, 50, ['DE', 'NO']);
    const program = await session.start(undefined, seed([unreadable, newest]));
    const page = await openPage(session.browser(), program, '.ev-canvas');
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    const row = snapshotRow(page, older);
    await expect.poll(() => row.locator('.snapshot-row-flag').textContent(), { timeout: 20_000 }).toBe('Unreadable');
    const reason = row.locator('.snapshot-row-reason');
    expect(await reason.textContent()).toBe('Damaged, so it cannot be opened. Delete it and request the day again.');
    expect(await reason.getAttribute('title')).toMatch(/^Reason: eexTrades\.0\.settlement: /);
    // The sentence is whole in its box, not cut at the row's edge.
    expect(
      await reason.evaluate(
        (box) => box.scrollHeight <= box.clientHeight + 1 && box.scrollWidth <= box.clientWidth + 1,
      ),
    ).toBe(true);

    // Choosing the row brings the calendar to its month, and shows why in the Item Preview even when the
    // person had put it away.
    const toggle = page.locator('#pane-toggle-item');
    if ((await toggle.count()) && (await toggle.getAttribute('aria-pressed')) === 'true') await toggle.click();
    expect(await page.locator('#panel-content-item .snapshot-unreadable').count()).toBe(0);
    await row.click();
    await expect
      .poll(() => page.locator('#panel-content-item .snapshot-unreadable').textContent())
      .toBe('Damaged, so it cannot be opened. Delete it and request the day again.');
    const day = page.locator(`.snapshot-calendar-grid button[data-day="${older}"]`);
    expect(await day.locator('.error-dot').count()).toBe(1);
    expect(await day.locator('.coverage-mark').getAttribute('data-mark')).toBe('none');
  }, 120_000);
});
