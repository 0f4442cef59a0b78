// End-to-end: the page's start. The built-in example is open from the first paint, outside desktop
// mode, while the first load runs and after it fails; a saved capture the page cannot read is listed
// as unreadable beside the others.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { testSession } from './harness';
import { capture, dayMs, isoDay, seed } from './saved-captures';

const session = testSession();
const now = Date.now();
const today = Date.parse(isoDay(now));
const hourMs = 3_600_000;

async function newPage(): Promise<{ page: Page; problems: string[] }> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  return { page, problems };
}

// The canvas shows a capture: its country count, and never the empty message.
async function showsACapture(page: Page): Promise<void> {
  await expect.poll(() => page.locator('.canvas-heading .canvas-count').textContent()).toMatch(/^\d+ countries$/);
  expect(await page.getByText('No snapshot is open.').count()).toBe(0);
}

// The page's words about the open capture: none may call the built-in example saved.
async function neverCallsTheExampleSaved(page: Page): Promise<void> {
  const text = await page.evaluate(() => {
    const labels = [...document.querySelectorAll('[title], [aria-label]')].map(
      (node) => `${node.getAttribute('title') ?? ''} ${node.getAttribute('aria-label') ?? ''}`,
    );
    return [document.body.innerText, ...labels].join('\n');
  });
  expect(text).not.toMatch(/\bSaved \d|saved snapshot/i);
}

// The footer's status popover: the capture line of the open snapshot.
async function statusLine(page: Page): Promise<string | null> {
  await page.getByRole('button', { name: 'Status', exact: true }).click();
  const line = page
    .locator('.system-status-rows dt', { hasText: /^Snapshot$/ })
    .locator('xpath=following-sibling::dd[1]');
  const text = await line.textContent();
  await page.keyboard.press('Escape');
  return text;
}

describe('the page’s start', () => {
  it('shows the built-in example outside desktop mode', async () => {
    const program = await session.start();
    const { page, problems } = await newPage();
    await page.goto(`${program.origin}/`);
    await showsACapture(page);
    expect(await page.locator('.workspace-build').textContent()).toBe('Bundled snapshot');
    // Opened without the token the program printed: the page says so, and which address to open.
    expect(await page.locator('.workspace-notice').textContent()).toBe(
      'This page was opened without the address Ampora printed, so it shows only the built-in example. Open the whole address the program printed, token included.',
    );
    expect(await statusLine(page)).toBe('Board 1 Dec 2026 · Built-in example · 2 Dec 2026 · 17:00 UTC');
    await neverCallsTheExampleSaved(page);
    expect(problems).toEqual([]);
  });

  it('never calls the built-in example saved on a new data folder', async () => {
    const program = await session.start();
    const { page, problems } = await newPage();
    await page.goto(program.address);
    await neverCallsTheExampleSaved(page);
    await expect
      .poll(() => page.locator('.workspace-build').textContent(), { timeout: 20_000 })
      .toBe('Local workspace');
    expect(await page.locator('.age-badge-text').textContent()).toBe('Built-in example');
    // The automatic refresh finds no provider on this machine; its failure names the example, not a saved snapshot.
    await expect
      .poll(() => page.locator('.capture-error').textContent(), { timeout: 30_000 })
      .toMatch(/^Could not get the latest data\. .*The built-in example snapshot is still open\.$/);
    await neverCallsTheExampleSaved(page);
    expect(await statusLine(page)).toBe('Board 1 Dec 2026 · Built-in example · 2 Dec 2026 · 17:00 UTC');
    expect(await page.locator('.workspace-notice').count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it('shows the built-in example while the first load runs and after it fails', async () => {
    const program = await session.start();
    const { page, problems } = await newPage();
    let release = () => {};
    const released = new Promise<void>((done) => (release = done));
    await page.route('**/invoke/energy_workspace', async (route) => {
      await released;
      await route.fulfill({ status: 400, contentType: 'text/plain', body: 'The capture catalogue could not be read.' });
    });
    await page.goto(program.address);
    await showsACapture(page);
    expect(await page.locator('.workspace-build').textContent()).toBe('Opening workspace');
    release();
    await expect
      .poll(() => page.locator('.workspace-error-text').textContent())
      .toBe('The capture catalogue could not be read.');
    await showsACapture(page);
    expect(problems).toEqual([]);
  });

  it('keeps the built-in example open when the newest capture cannot be read, and lists it as unreadable beside the others', async () => {
    const unreadable = capture('latest', isoDay(today - dayMs), now - hourMs, 50, ['DE']);
    unreadable.eexTrades[0].settlement = 'Financial';
    const readable = [1, 2, 3].map((back) =>
      capture('dated', isoDay(today - (back + 1) * dayMs), now - (back + 1) * dayMs, 40 + back, ['DE', 'FR']),
    );
    const program = await session.start(undefined, seed([...readable, unreadable]));
    const { page, problems } = await newPage();
    await page.goto(program.address);
    await expect
      .poll(() => page.locator('.workspace-error-text').textContent(), { timeout: 20_000 })
      .toMatch(
        /^This saved snapshot cannot be read \(eexTrades\.0\.settlement: .+\)\. The built-in example snapshot is open\.$/,
      );
    await showsACapture(page);
    expect(await page.locator('.workspace-build').textContent()).toBe('Local workspace');

    await page.getByRole('button', { name: 'Snapshots', exact: true }).click();
    const list = page.getByRole('list', { name: 'Snapshots' });
    await expect.poll(() => list.locator('.snapshot-row-open').count(), { timeout: 20_000 }).toBeGreaterThanOrEqual(4);
    const marked = list
      .locator('.snapshot-row-open')
      .filter({ has: page.locator('.snapshot-row-flag', { hasText: /^Unreadable$/ }) });
    expect(await marked.count()).toBe(1);
    expect(await marked.locator('.snapshot-row-reason').textContent()).toBe(
      'Damaged, so it cannot be opened. Delete it and request the latest data.',
    );
    expect(await marked.locator('.snapshot-row-reason').getAttribute('title')).toMatch(
      /^Reason: eexTrades\.0\.settlement: /,
    );
    // Its preview says the same once, keeps the check's words behind a disclosure and offers what helps.
    await marked.click();
    const preview = page.locator('.snapshot-preview');
    await expect.poll(() => preview.locator('.snapshot-meta').textContent()).toBe('Unreadable snapshot');
    const said = (await preview.innerText()).split('Damaged, so it cannot be opened.').length - 1;
    expect(said).toBe(1);
    expect(await preview.innerText()).not.toMatch(/Source error|Cannot read this snapshot|Saved snapshot/);
    expect(await preview.locator('details.snapshot-unreadable-reason').textContent()).toMatch(
      /^Technical reasoneexTrades\.0\.settlement: /,
    );
    expect(await preview.getByRole('button').allTextContents()).toEqual(['Request the latest data', 'Delete snapshot']);
    expect(problems).toEqual([]);
  });
});
