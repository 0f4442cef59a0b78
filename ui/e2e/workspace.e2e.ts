// End-to-end: the real program serves the page from its embedded assets, and the page in Chromium
// talks to it through the loopback transport.
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { buildDir, distDir, testSession, type Program } from './harness';

const session = testSession();
const start = session.start;

// `before` runs before the page loads, e.g. to route a command's replies from the first request on.
async function open(
  program: Program,
  viewport = { width: 1440, height: 900 },
  before?: (page: Page) => Promise<unknown>,
): Promise<Page> {
  const context = await session.browser().newContext({ viewport });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await before?.(page);
  await page.goto(program.address);
  await page.locator('.pane-frame').first().waitFor();
  expect(problems).toEqual([]);
  return page;
}

function files(folder: string, prefix = ''): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? files(path, `${prefix}/${name}`) : [`${prefix}/${name}`];
  });
}

describe('the page from the embedded assets', () => {
  it('serves every built file under its key, byte for byte', async () => {
    const program = await start();
    const keys = files(distDir);
    expect(keys).toContain('/index.html');
    expect(keys).toContain('/panel.html');
    for (const key of keys) {
      if (key.startsWith('/assets/')) expect(key).toMatch(/^\/assets\/[A-Za-z0-9._-]+-[A-Za-z0-9_-]{8}\.[a-z0-9]+$/);
      const response = await fetch(`${program.origin}${key}`);
      expect(response.status, key).toBe(200);
      expect(Buffer.from(await response.arrayBuffer()).equals(readFileSync(join(distDir, key))), key).toBe(true);
    }
    const index = await (await fetch(`${program.origin}/`)).text();
    expect(index).toContain('<html lang="en">');
    expect(index).toContain('<title>Ampora</title>');
    expect(index).toContain('href="/ampora.svg"');
    expect(index).toContain('<div id="root"></div>');
    expect(await (await fetch(`${program.origin}/panel.html`)).text()).toContain('<title>Ampora panel</title>');
  });

  it('runs in desktop mode with the token from the address, which leaves the address bar', async () => {
    const program = await start();
    const page = await open(program);
    // In desktop mode the open energy project's Agent pane offers the new-chat composer.
    await page.getByRole('textbox', { name: 'Message' }).waitFor();
    expect(page.url()).toBe(`${program.origin}/`);
    expect(await page.evaluate(() => sessionStorage.getItem('ampora.headless-token'))).toBe(program.token);
    await page.reload();
    await page.locator('.pane-frame').first().waitFor();
    await page.getByRole('textbox', { name: 'Message' }).waitFor();
  });

  it('sends no command without the token and says so in the Agent pane', async () => {
    const program = await start();
    const context = await session.browser().newContext();
    const page = await context.newPage();
    const commands: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/invoke/')) commands.push(request.url());
    });
    await page.goto(`${program.origin}/`);
    await page.getByText('Open Ampora on desktop to chat with this snapshot.').waitFor();
    expect(await page.locator('.workspace-build').textContent()).toBe('Bundled snapshot');
    expect(commands).toEqual([]);
  });
});

describe('commands and events', () => {
  it('shows the start-up load failure as the back end worded it, in the error bar', async () => {
    const program = await start();
    const direct = await program.invoke('energy_workspace');
    const page = await open(program);
    const bar = page.locator('.workspace-error[role="alert"]');
    if (direct.status === 200) {
      await expect.poll(() => page.locator('.workspace-build').textContent()).toBe('Local workspace');
      expect(await bar.count()).toBe(0);
      return;
    }
    expect(direct.status).toBe(400);
    await expect.poll(() => bar.locator('.workspace-error-text').textContent()).toBe(direct.text);
    await page.getByRole('button', { name: 'Dismiss error' }).click();
    expect(await bar.count()).toBe(0);
  });

  it('shows a refused settings read in the dialog’s alert line', async () => {
    const program = await start(undefined, (home) => {
      const folder = join(home, '.local', 'share', 'com.tarnell.ampora');
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, 'workspace-settings.json'), '{"historyDays": 14');
    });
    const direct = await program.invoke('read_device_settings');
    expect(direct.status).toBe(400);
    const page = await open(program);
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('dialog').waitFor();
    await expect
      .poll(() => page.getByRole('dialog').getByRole('alert').first().textContent())
      .toBe(`Could not load preferences. ${direct.text}`);
  });

  it('shows the library snapshot that the back end answers', async () => {
    // The energy project by its name, so the page's start keeps the built-in capture there.
    const program = await start(undefined, (home) => {
      const project = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'European energy');
      for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam'])
        mkdirSync(join(project, folder), { recursive: true });
      writeFileSync(join(project, 'Sources', 'levels.csv'), 'day,fill\n2026-01-01,71.2\n');
    });
    const page = await open(program);
    await page.getByRole('button', { name: 'Status' }).hover();
    const status = page.locator('.system-status');
    // The page's start stores the built-in capture beside the source before the status can show it.
    const info = async () => JSON.parse((await program.invoke('library_info')).text);
    await expect.poll(async () => (await info()).items.length).toBeGreaterThan(1);
    const snapshot = await info();
    expect(snapshot.root).toBe(join(program.dataDir, 'Library'));
    expect(snapshot.projects).toHaveLength(1);
    await expect.poll(() => status.locator('.system-status-root').textContent()).toBe(snapshot.root);
    await expect
      .poll(() => status.locator('.system-status-library').textContent())
      .toContain(`1 project · ${snapshot.items.length} items`);
    expect(await status.getByRole('alert').count()).toBe(0);
  });

  it('asks for the library again at a focus with the tag it holds: 304 while unchanged, the new text after', async () => {
    const program = await start();
    type Seen = { offered: string | null; status: number; tag: string | null };
    const seen: Promise<Seen>[] = [];
    const page = await open(program, undefined, async (page) => {
      page.on('response', (response) => {
        if (!response.url().endsWith('/invoke/library_info')) return;
        seen.push(
          (async () => ({
            offered: await response.request().headerValue('If-None-Match'),
            status: response.status(),
            tag: await response.headerValue('ETag'),
          }))(),
        );
      });
    });
    await expect.poll(() => page.locator('.workspace-build').textContent()).toBe('Local workspace');
    // The workspace opens before the library has answered.
    await expect.poll(() => seen.length).toBeGreaterThan(0);
    const items = async () => JSON.parse((await program.invoke('library_info')).text).items.length as number;
    const before = await items();
    const focus = async () => {
      const count = seen.length;
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await expect.poll(() => seen.length).toBeGreaterThan(count);
      return seen.at(-1)!;
    };
    const held = (await Promise.all(seen)).at(-1)!;
    expect(held).toMatchObject({ status: 200 });
    expect(held.tag).toMatch(/^"[0-9a-f]+-\d+"$/);
    expect(await focus()).toEqual({ offered: held.tag, status: 304, tag: held.tag });

    // Chromium hands the page a 304 to a POST fetch as it came: that status, an empty body.
    const direct = await page.evaluate(async (tag) => {
      const response = await fetch('/invoke/library_info', {
        method: 'POST',
        cache: 'no-store',
        headers: {
          Authorization: `Bearer ${sessionStorage.getItem('ampora.headless-token')}`,
          'Content-Type': 'application/json',
          'If-None-Match': tag,
        },
        body: '{}',
      });
      return { status: response.status, text: await response.text(), tag: response.headers.get('ETag') };
    }, held.tag!);
    expect(direct).toEqual({ status: 304, text: '', tag: held.tag });

    writeFileSync(join(program.dataDir, 'Library', 'European energy', 'Sources', 'levels.csv'), 'day,fill\n');
    const changed = await focus();
    expect(changed).toMatchObject({ offered: held.tag, status: 200 });
    expect(changed.tag).not.toBe(held.tag);
    expect(await items()).toBe(before + 1);
    await page.getByRole('button', { name: 'Status', exact: true }).hover();
    await expect
      .poll(() => page.locator('.system-status .system-status-library').textContent())
      .toContain(`${before + 1} items`);
  });

  it('says that a project index cut short was set aside and its project read again', async () => {
    const program = await start(undefined, (home) => {
      const project = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'Grid');
      for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam/nightly'])
        mkdirSync(join(project, folder), { recursive: true });
      writeFileSync(join(project, '.pellam', 'nightly', 'index.json'), '{\n  "version": 1,\n  "id": "disk-pro');
      writeFileSync(join(project, 'Sources', 'plan.md'), '# plan');
    });
    const page = await open(program);
    await page.getByRole('button', { name: 'Status' }).hover();
    const notice = page.locator('.system-status').getByRole('status');
    await expect
      .poll(() => notice.first().textContent())
      .toMatch(
        /^The project index Grid\/\.pellam\/nightly\/index\.json was damaged \(.+\)\. It is kept as index\.damaged-.+\.json beside it/,
      );
    const kept = readdirSync(join(program.dataDir, 'Library', 'Grid', '.pellam', 'nightly')).filter((name) =>
      name.startsWith('index.damaged-'),
    );
    expect(kept).toHaveLength(1);
  });

  it('keeps a project of a newer version out of the lists, untouched, and says why', async () => {
    const newer = '{"version": 2, "id": "disk-project-newer", "color": "green", "items": []}';
    let index = '';
    const program = await start(undefined, (home) => {
      const library = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library');
      for (const project of ['Grid', 'Newer'])
        for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam/nightly'])
          mkdirSync(join(library, project, folder), { recursive: true });
      index = join(library, 'Newer', '.pellam', 'nightly', 'index.json');
      writeFileSync(index, newer);
      writeFileSync(join(library, 'Grid', 'Sources', 'plan.md'), '# plan');
    });
    const page = await open(program);
    await page.getByRole('button', { name: 'Status' }).hover();
    const status = page.locator('.system-status');
    await expect
      .poll(() => status.getByRole('status').allTextContents())
      .toContainEqual(
        expect.stringMatching(
          /^The project index Newer\/\.pellam\/nightly\/index\.json is of version 2, which this Ampora cannot read/,
        ),
      );
    // Grid and the energy project are listed; Newer is not.
    await expect.poll(() => status.locator('.system-status-library').textContent()).toContain('2 projects');
    expect(await status.getByRole('alert').count()).toBe(0);
    expect(readFileSync(index, 'utf8')).toBe(newer);
    expect(readdirSync(join(program.dataDir, 'Library', 'Newer', '.pellam', 'nightly'))).toEqual(['index.json']);
  });

  it('shows a snapshot that fails its check as an error, never as a library', async () => {
    const program = await start();
    const page = await open(program, undefined, (page) =>
      page.route('**/invoke/library_info', (route) =>
        route.fulfill({
          status: 200,
          contentType: 'application/json',
          body: JSON.stringify({ root: '', projects: [], items: [], edits: {}, paths: {}, revisions: {} }),
        }),
      ),
    );
    await page.getByRole('button', { name: 'Status' }).hover();
    const status = page.locator('.system-status');
    await expect
      .poll(() => status.getByRole('alert').textContent())
      .toMatch(/^Error: The reply of library_info is not valid \(root: /);
    expect(await status.locator('.system-status-root').count()).toBe(0);
  });

  it('hands an event emitted by the back end to its listener', async () => {
    const program = await start(join(buildDir, 'tests', 'ampora_page_host'));
    const page = await open(program);
    const dialog = page.getByRole('dialog');
    // The page's event socket opens shortly after the first paint; repeat until the listener has it.
    for (let attempt = 0; attempt < 40 && (await dialog.count()) === 0; attempt += 1) {
      program.emit('emit-to main ampora-open-settings');
      await page.waitForTimeout(250);
    }
    await dialog.waitFor();
    expect(await dialog.getByRole('heading', { name: 'Settings' }).count()).toBe(1);
  });
});

describe('the workspace', () => {
  it('keeps the chosen arrangement and shown panes across a reload', async () => {
    const program = await start();
    const page = await open(program);
    await page.getByRole('button', { name: 'Arrange workspace panels' }).click();
    await page.getByRole('menuitemradio', { name: 'Four panels (2 × 2)' }).click();
    await page.getByRole('button', { name: 'Show Visualization' }).click();
    const titles = () =>
      page.locator('.pane-frame').evaluateAll((frames) => frames.map((frame) => frame.getAttribute('aria-label')));
    await expect.poll(titles).toEqual(['Data Canvas', 'Deliverables', 'Item Preview', 'Agent', 'Visualization']);
    await page.reload();
    await page.locator('.pane-frame').first().waitFor();
    await expect.poll(titles).toEqual(['Data Canvas', 'Deliverables', 'Item Preview', 'Agent', 'Visualization']);
    await page.getByRole('button', { name: 'Arrange workspace panels' }).click();
    expect(await page.getByRole('menuitemradio', { name: 'Four panels (2 × 2)' }).getAttribute('aria-checked')).toBe(
      'true',
    );
    await page.keyboard.press('Escape');
    await page
      .getByRole('button', { name: 'Dismiss error' })
      .click({ timeout: 2000 })
      .catch(() => undefined);
    mkdirSync(join(buildDir, 'e2e'), { recursive: true });
    await page.screenshot({ path: join(buildDir, 'e2e', 'workspace.png') });
  });

  it('moves a pane through the Layouts menu and keeps the custom tree', async () => {
    const program = await start();
    const page = await open(program);
    await page.getByRole('button', { name: 'Arrange workspace panels' }).click();
    const deepest = () => page.getByRole('menu').last();
    // The first count must see the opened menu, not the moment before it renders.
    await deepest().waitFor();
    // Submenus open as the pointer rests on their items.
    for (const name of ['Move pane', 'Agent', 'Data Canvas']) {
      const count = await page.getByRole('menu').count();
      await deepest().getByRole('menuitem', { name }).hover();
      await expect.poll(() => page.getByRole('menu').count()).toBe(count + 1);
    }
    await deepest().getByRole('menuitem', { name: 'Move above' }).click();
    const box = async (title: string) => (await page.getByRole('region', { name: title }).boundingBox())!;
    await expect.poll(async () => (await box('Agent')).y < (await box('Data Canvas')).y).toBe(true);
    await page.reload();
    await page.locator('.pane-frame').first().waitFor();
    expect((await box('Agent')).y).toBeLessThan((await box('Data Canvas')).y);
    await page.getByRole('button', { name: 'Arrange workspace panels' }).click();
    expect(await page.getByRole('menuitemradio', { name: 'Three columns' }).getAttribute('aria-checked')).toBe('false');
    // A browser tab cannot hold a pane window: detaching is offered in the desktop window only.
    expect(
      await page
        .getByRole('menu')
        .getByRole('menuitem', { name: /^Detach / })
        .count(),
    ).toBe(0);
  });

  // Presses the Agent header beside its title, away from the close button.
  async function pressAgentHeader(page: Page) {
    // The built-in capture is days old, so the page asks once for the latest data and shows a strip
    // above the panes; measure them once that request has ended.
    await page.locator('.capture-strip').waitFor();
    await expect.poll(() => page.locator('.capture-spinner').count()).toBe(0);
    const box = async (title: string) => (await page.getByRole('region', { name: title }).boundingBox())!;
    const agent = await box('Agent');
    const canvas = await box('Data Canvas');
    await page.mouse.move(agent.x + 40, agent.y + 12);
    await page.mouse.down();
    return { box, agent, canvas };
  }

  it('moves a pane dragged by its header above another, marking the drop zone on the way', async () => {
    const page = await open(await start());
    const { box, agent, canvas } = await pressAgentHeader(page);
    await page.mouse.move(agent.x + 44, agent.y + 14);
    expect(await page.locator('html').getAttribute('data-panel-dragging')).toBeNull();
    await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height * 0.1, { steps: 8 });
    expect(await page.locator('html').getAttribute('data-panel-dragging')).toBe('true');
    expect(await page.getByRole('region', { name: 'Data Canvas' }).getAttribute('data-swap-target')).toBe('above');
    await page.mouse.up();
    expect(await page.locator('html').getAttribute('data-panel-dragging')).toBeNull();
    expect(await page.locator('[data-swap-target]').count()).toBe(0);
    await expect.poll(async () => (await box('Agent')).y < (await box('Data Canvas')).y).toBe(true);
  });

  it('leaves the panes where they are when a pane drag ends with Escape', async () => {
    const page = await open(await start());
    const { box, agent, canvas } = await pressAgentHeader(page);
    await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2, { steps: 8 });
    await page.keyboard.press('Escape');
    expect(await page.locator('html').getAttribute('data-panel-dragging')).toBeNull();
    await page.mouse.up();
    expect(await box('Agent')).toEqual(agent);
    expect(await box('Data Canvas')).toEqual(canvas);
  });

  it('marks the panes a dragged deliverable can land on, and clears the marks when the drag ends', async () => {
    const page = await open(await start());
    const marks = () =>
      page.evaluate(() => ({
        root: document.documentElement.getAttribute('data-deliverable-dragging'),
        targets: Array.from(document.querySelectorAll('[data-deliverable-target]')).map((frame) =>
          frame.getAttribute('aria-label'),
        ),
      }));
    // Each event carries what the Deliverables list puts in its drags: the item id under the deliverable type.
    const fire = (type: string, pane: string, kind = 'application/x-ampora-deliverable') =>
      page.evaluate(
        ([type, pane, kind]) => {
          const data = new DataTransfer();
          data.setData(kind, 'disk-item-1');
          document
            .querySelector(`#panel-content-${pane} .pane-body`)!
            .dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
        },
        [type, pane, kind],
      );
    await fire('dragstart', 'canvas');
    await fire('dragover', 'chat');
    expect(await marks()).toEqual({ root: 'true', targets: ['Agent'] });
    await fire('dragover', 'canvas');
    expect(await marks()).toEqual({ root: 'true', targets: ['Data Canvas'] });
    await fire('dragend', 'canvas');
    expect(await marks()).toEqual({ root: null, targets: [] });
    // Other drags mark nothing.
    await fire('dragover', 'chat', 'text/plain');
    expect(await marks()).toEqual({ root: null, targets: [] });
  });

  it('shows one pane at a time in a narrow window with three columns, and all of them in the grid', async () => {
    const program = await start();
    const page = await open(program, { width: 850, height: 700 });
    expect(await page.locator('.pane-frame').count()).toBe(1);
    await page.getByRole('button', { name: 'Show Agent' }).click();
    await expect.poll(() => page.locator('.pane-frame').getAttribute('aria-label')).toBe('Agent');
    await page.setViewportSize({ width: 1200, height: 700 });
    await page.getByRole('button', { name: 'Arrange workspace panels' }).click();
    await page.getByRole('menuitemradio', { name: 'Four panels (2 × 2)' }).click();
    await page.setViewportSize({ width: 850, height: 700 });
    await expect.poll(() => page.locator('.pane-frame').count()).toBe(4);
  });

  it('falls back to the defaults for unreadable stored preferences', async () => {
    const program = await start();
    const page = await open(program);
    await page.evaluate(() => {
      localStorage.setItem('quillon.panes.v1.Analyze & Monitor', '{"hidden": "all"');
      localStorage.setItem('ampora.layout', 'atlas');
      localStorage.setItem('ampora.arrangement', 'left');
    });
    await page.reload();
    await page.locator('.pane-frame').first().waitFor();
    expect(await page.getByRole('button', { name: 'Map Grid' }).getAttribute('aria-pressed')).toBe('true');
    const titles = await page
      .locator('.pane-frame')
      .evaluateAll((frames) => frames.map((frame) => frame.getAttribute('aria-label')));
    expect(titles).toEqual(['Data Canvas', 'Agent']);
  });

  it('focuses the search with "/" outside fields, and types a slash inside one', async () => {
    const program = await start();
    const page = await open(program);
    const search = page.getByRole('searchbox', { name: 'Search Map Grid' });
    await page.locator('.pane-canvas .pane-body').click();
    await page.keyboard.press('/');
    expect(await search.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.press('/');
    expect(await search.inputValue()).toBe('/');
    await page.getByRole('button', { name: 'Futures' }).click();
    expect(await page.getByRole('searchbox', { name: 'Search Futures' }).count()).toBe(1);
    await page.getByRole('button', { name: 'Expand Data Canvas' }).count();
  });
});

describe('measurements', () => {
  it('reports the time to the first painted workspace and the compressed asset size', async () => {
    const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const program = await start();
    await page.goto(program.address);
    await page.locator('.pane-frame').first().waitFor();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const elapsed = performance.now() - program.startedAt;
    const compressed = statSync(join(buildDir, 'generated', 'embedded_assets.bin')).size;
    console.log(
      `page measurement: ${Math.round(elapsed)} ms from program start to the first painted workspace; ${compressed} compressed asset bytes`,
    );
    expect(elapsed).toBeGreaterThan(0);
  });
});
