// End-to-end: the Snapshots screen's list keeps only the rows in view in the page, however many
// captures the catalogue holds, in Chromium's real layout.
import { describe, expect, it } from 'vitest';
import { testSession } from './harness';
import { dayLabel, dayMs, isoDay, openPage, seedDaily } from './saved-captures';

const session = testSession();
const captures = 300;
// A screenful of 44-pixel rows at 1440x900, a part row, and six rows of overscan either side.
const mostRows = 40;

describe('the Snapshots list', () => {
  it('keeps a screenful of rows at the top and the bottom of a long catalogue', async () => {
    const program = await session.start(undefined, seedDaily(captures));
    const page = await openPage(session.browser(), program, '.ev-canvas');
    // The newest capture is a day old; the test leaves the outside world alone.
    await page.route('**/invoke/refresh_energy_workspace', (route) => route.abort());
    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    const list = page.getByRole('list', { name: 'Snapshots' });
    await list.locator('.snapshot-row').first().waitFor({ timeout: 60_000 });
    expect(await page.locator('.snapshot-list .count').textContent()).toBe(String(captures + 1));
    expect(await list.locator('.snapshot-row').count()).toBeLessThanOrEqual(mostRows);

    // The list box scrolls, not the screen around it, and the oldest capture comes into view.
    await list.evaluate((box) => box.scrollTo({ top: box.scrollHeight }));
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
    const box = await list.evaluate((element) => ({ client: element.clientHeight, scroll: element.scrollHeight }));
    expect(box.scroll).toBeGreaterThan(box.client * 10);
  }, 120_000);
});
