// End-to-end: a reload keeps the library listing it was last sent, in Chromium through the loopback
// transport: the program is asked "unless unchanged" with the kept tag and answers 304 while the
// library stands, and a changed library is sent in full and kept in place of the old listing; the
// same across program starts, with Chromium's profile kept as the window keeps its web storage.
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { freePort, launchProfile, startProgram, stubWorkspaceReply, testSession } from './harness';
import { showPane } from './panes';

const session = testSession();

type Asked = { offered: string | null; status: number; tag: string | null };

// Every library_info the page sends: the tag it offered, the answer's status and its tag.
function watchListings(page: Page): Asked[] {
  const asked: Asked[] = [];
  page.on('response', async (response) => {
    if (!response.url().endsWith('/invoke/library_info')) return;
    const offered = (await response.request().allHeaders())['if-none-match'] ?? null;
    asked.push({ offered, status: response.status(), tag: (await response.allHeaders()).etag ?? null });
  });
  return asked;
}

// A project folder with one deliverable, in the data folder of `home`.
function oneDeliverable(home: string): string {
  const project = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'European energy');
  for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam'])
    mkdirSync(join(project, folder), { recursive: true });
  writeFileSync(join(project, 'Deliverables', 'first.md'), '# First\n');
  return project;
}

// The page with the energy workspace answered for `projectId`, and every page error it raised.
async function workspacePage(context: BrowserContext, projectId: string): Promise<{ page: Page; problems: string[] }> {
  const page = context.pages()[0] ?? (await context.newPage());
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.route('**/invoke/energy_workspace', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: stubWorkspaceReply(projectId) }),
  );
  return { page, problems };
}

const keptTag = (page: Page) => page.evaluate(() => localStorage.getItem('ampora.kept-reply-tag.library_info'));

async function deliverables(page: Page): Promise<string[]> {
  const list = await showPane(page, 'Deliverables');
  await list.getByRole('button', { name: 'first.md', exact: true }).waitFor();
  return list.locator('button').evaluateAll((buttons) => buttons.map((button) => button.textContent ?? ''));
}

describe('the library listing across reloads', () => {
  it('a reload offers the kept tag, shows the kept listing on 304, and replaces a stale one', async () => {
    let project = '';
    const program = await session.start(undefined, (home) => (project = oneDeliverable(home)));
    const info = JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string }[] };
    const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
    const { page, problems } = await workspacePage(context, info.projects[0].id);
    const asked = watchListings(page);

    await page.goto(program.address);
    expect(await deliverables(page)).toContainEqual(expect.stringContaining('first.md'));
    await expect.poll(() => asked.length).toBeGreaterThan(0);
    const [first] = asked;
    expect(first).toMatchObject({ offered: null, status: 200 });
    expect(first.tag).toMatch(/^".+"$/);
    // The body is stored while the page goes on; the tag is written once it is.
    await expect.poll(() => keptTag(page)).toBe(first.tag);

    asked.length = 0;
    await page.reload();
    const kept = await deliverables(page);
    expect(kept).toContainEqual(expect.stringContaining('first.md'));
    await expect.poll(() => asked.length).toBeGreaterThan(0);
    expect(asked[0]).toEqual({ offered: first.tag, status: 304, tag: first.tag });

    // Changed on disk: the kept listing is stale, sent again in full and kept in its place.
    writeFileSync(join(project, 'Deliverables', 'second.md'), '# Second\n');
    asked.length = 0;
    await page.reload();
    const list = await showPane(page, 'Deliverables');
    await list.getByRole('button', { name: 'second.md', exact: true }).waitFor();
    await expect.poll(() => asked.length).toBeGreaterThan(0);
    expect(asked[0]).toMatchObject({ offered: first.tag, status: 200 });
    const fresh = asked[0].tag;
    expect(fresh).not.toBe(first.tag);
    await expect.poll(() => keptTag(page)).toBe(fresh);

    asked.length = 0;
    await page.reload();
    await (await showPane(page, 'Deliverables')).getByRole('button', { name: 'second.md', exact: true }).waitFor();
    await expect.poll(() => asked.length).toBeGreaterThan(0);
    expect(asked[0]).toEqual({ offered: fresh, status: 304, tag: fresh });
    expect(problems).toEqual([]);
  });

  it('the first load after a restart is told the kept listing stands, unless the library changed while stopped', async () => {
    const home = realpathSync(mkdtempSync(join(tmpdir(), 'ampora-page-')));
    const profile = mkdtempSync(join(tmpdir(), 'ampora-profile-'));
    const project = oneDeliverable(home);
    const port = String(await freePort());
    // One start of the program and of Chromium on the same folders, address and profile: the first
    // load's library_info, once the Deliverables pane lists `shown` and the answer is kept.
    const start = async (shown: string) => {
      const program = await startProgram(undefined, undefined, { AMPORA_PORT: port }, home);
      try {
        const info = JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string }[] };
        const context = await launchProfile(profile, { width: 1440, height: 900 });
        try {
          const { page, problems } = await workspacePage(context, info.projects[0].id);
          const asked = watchListings(page);
          await page.goto(program.address);
          await (await showPane(page, 'Deliverables')).getByRole('button', { name: shown, exact: true }).waitFor();
          await expect.poll(() => asked.length).toBeGreaterThan(0);
          await expect.poll(() => keptTag(page)).toBe(asked[0].tag);
          expect(problems).toEqual([]);
          return asked[0];
        } finally {
          await context.close();
        }
      } finally {
        await program.stop();
      }
    };
    try {
      const first = await start('first.md');
      expect(first).toMatchObject({ offered: null, status: 200 });
      expect(await start('first.md')).toEqual({ offered: first.tag, status: 304, tag: first.tag });
      // Changed while no program ran: the same name, other bytes, and a file more.
      writeFileSync(join(project, 'Deliverables', 'first.md'), '# Frist\n');
      writeFileSync(join(project, 'Deliverables', 'second.md'), '# Second\n');
      const changed = await start('second.md');
      expect(changed).toMatchObject({ offered: first.tag, status: 200 });
      expect(changed.tag).not.toBe(first.tag);
      expect(await start('second.md')).toEqual({ offered: changed.tag, status: 304, tag: changed.tag });
    } finally {
      rmSync(home, { recursive: true, force: true });
      rmSync(profile, { recursive: true, force: true });
    }
  });
});
