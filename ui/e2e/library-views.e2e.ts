// End-to-end: the item preview, the deliverables list, the new-deliverable dialog and the
// visualization pane over a temporary library, in Chromium through the loopback transport.
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { stubWorkspaceReply, testSession, type Program } from './harness';
import { showPane } from './panes';

const session = testSession();

const fixtures = join(import.meta.dirname, 'fixtures');

function projectFolder(home: string): string {
  return join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'European energy');
}

// A library with one project whose Deliverables hold the fixtures, then the program on it.
async function startWithLibrary(extra?: (project: string) => void): Promise<{ program: Program; projectId: string }> {
  const program = await session.start(undefined, (home) => {
    const project = projectFolder(home);
    for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam'])
      mkdirSync(join(project, folder), { recursive: true });
    for (const name of ['report.html', 'graphic.svg', 'analysis.md', 'chart.d3.js'])
      copyFileSync(join(fixtures, name), join(project, 'Deliverables', name));
    writeFileSync(join(project, 'Sources', 'levels.csv'), 'day,fill\n2026-01-01,71.2\n');
    extra?.(project);
  });
  const info = JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string }[] };
  return { program, projectId: info.projects[0].id };
}

// The energy workspace command comes with the snapshot views; here it answers the library's project.
async function open(
  program: Program,
  projectId: string,
  stored: Record<string, string> = {},
): Promise<{ page: Page; problems: string[] }> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript((entries) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, stored);
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.route('**/invoke/energy_workspace', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: stubWorkspaceReply(projectId) }),
  );
  await page.goto(program.address);
  await page.locator('.pane-frame').first().waitFor();
  await page.getByRole('button', { name: 'Deliverables' }).first().waitFor();
  return { page, problems };
}

async function openRow(page: Page, title: string) {
  const list = await showPane(page, 'Deliverables');
  await list.getByRole('button', { name: title, exact: true }).click();
}

describe('deliverables and their previews', () => {
  it('previews HTML in an empty sandbox with nothing that loads or runs', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    await openRow(page, 'report.html');
    const preview = page.getByRole('region', { name: 'Item Preview — report.html' });
    const frame = preview.locator('iframe[title="report.html"]');
    await frame.waitFor();
    expect(await frame.getAttribute('sandbox')).toBe('');
    expect(await frame.getAttribute('referrerpolicy')).toBe('no-referrer');
    const document = (await frame.getAttribute('srcdoc')) ?? '';
    expect(document).not.toMatch(/<script|<iframe|href=/i);
    const inside = page.frameLocator('iframe[title="report.html"]');
    expect(await inside.locator('h1').textContent()).toBe('Gas storage report');
    expect(await inside.locator('h1').evaluate((element) => getComputedStyle(element).color)).toBe(
      'rgb(230, 184, 116)',
    );
    const child = page.frames().find((candidate) => candidate !== page.mainFrame());
    await page.waitForTimeout(300);
    expect(await child?.title()).toBe('Storage report');
    expect(await preview.getByRole('button', { name: /^Show in folder: / }).getAttribute('title')).toMatch(
      /^Show in folder · Deliverables\/report\.html$/,
    );
    expect(problems).toEqual([]);
  });

  it('shows an SVG deliverable through an image and a Markdown note with its diagrams', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    await openRow(page, 'graphic.svg');
    const graphic = page.frameLocator('iframe[title="graphic.svg"]').getByRole('img', { name: 'Deliverable graphic' });
    expect(await graphic.getAttribute('src')).toMatch(/^data:image\/svg\+xml;charset=utf-8,%3Csvg/);

    await openRow(page, 'analysis.md');
    const preview = page.getByRole('region', { name: 'Item Preview — analysis.md' });
    await preview.getByRole('heading', { name: 'Winter analysis' }).waitFor();
    expect(await preview.getByRole('heading', { name: 'Winter analysis' }).getAttribute('data-source-offset')).toBe(
      '31',
    );
    expect(await preview.getByText('title: Winter analysis').count()).toBe(0);
    const diagram = preview.getByRole('img', { name: 'Border flows' });
    expect(await diagram.getAttribute('viewBox')).toBe('0 0 300 120');
    expect(await diagram.locator('rect').getAttribute('x')).toBe('10');
    expect(await diagram.locator('line').getAttribute('marker-end')).toMatch(/^url\(#diagram-.+-arrow\)$/);
    const mermaid = preview.getByRole('img', { name: 'Mermaid diagram' });
    await mermaid.waitFor({ timeout: 20_000 });
    expect(await mermaid.getAttribute('src')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
    // The drawing decodes as an image: an invalid SVG loads with no natural size.
    await expect
      .poll(() =>
        mermaid.evaluate((image: HTMLImageElement) =>
          image.complete
            ? image.decode().then(
                () => [image.naturalWidth > 0, image.naturalHeight > 0],
                () => 'undecodable',
              )
            : 'loading',
        ),
      )
      .toEqual([true, true]);
    expect(await preview.getByRole('link', { name: 'the operator' }).getAttribute('href')).toBe(
      'https://example.org/data',
    );
    expect(await preview.getByRole('link', { name: 'this' }).count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it('contains each broken diagram in its own block', async () => {
    const long = `\`\`\`mermaid\ngraph TD\n${'  A --> B\n'.repeat(3300)}\`\`\``;
    const broken = '<Diagram width="100" height="50">\n<foreignObject />\n</Diagram>';
    const bad = '```mermaid\nthis is not mermaid at all\n```';
    const { program, projectId } = await startWithLibrary((project) =>
      writeFileSync(
        join(project, 'Deliverables', 'broken.md'),
        `# Broken\n\n${long}\n\n${broken}\n\n${bad}\n\nStill here.\n`,
      ),
    );
    const { page, problems } = await open(program, projectId);
    await openRow(page, 'broken.md');
    const preview = page.getByRole('region', { name: 'Item Preview — broken.md' });
    await preview.getByText('Still here.').waitFor();
    const alerts = preview.getByRole('alert');
    await expect
      .poll(() => alerts.allTextContents(), { timeout: 20_000 })
      .toEqual([
        'This Mermaid block exceeds the 32,000 character preview limit.',
        'Diagram unavailable. Unsupported drawing element.',
        expect.stringMatching(/^(Diagram unavailable\. .+|Check the Mermaid syntax\.)$/),
      ]);
    expect(problems).toEqual([]);
  });

  it('creates a note through the dialog and shows it', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    const list = await showPane(page, 'Deliverables');
    await list.getByRole('button', { name: 'Create deliverable' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add deliverable' });
    const submit = dialog.getByRole('button', { name: 'Add deliverable' });
    expect(await submit.isDisabled()).toBe(true);
    expect(await dialog.getByLabel('Deliverable type').locator('option').allTextContents()).toEqual([
      'Note',
      'Insight',
      'Report',
      'HTML',
      'Sheet',
    ]);
    await dialog.getByLabel('Title').fill('  Weekly note ');
    await dialog.getByLabel('Content').fill('# Week 1\n\nStorage **rose**.');
    await dialog.getByRole('button', { name: 'Linked sources · 0' }).click();
    const picker = page.getByRole('dialog', { name: 'Choose files' });
    await picker.getByRole('checkbox', { name: 'levels.csv' }).check();
    expect(await picker.getByText('1 selected · up to 8').count()).toBe(1);
    await picker.getByRole('button', { name: 'Apply selection' }).click();
    await dialog.getByRole('button', { name: 'Linked sources · 1' }).waitFor();
    await submit.click();
    await dialog.waitFor({ state: 'detached' });
    const preview = page.getByRole('region', { name: 'Item Preview — Weekly note' });
    await preview.getByRole('heading', { name: 'Week 1' }).waitFor();
    expect(await list.getByRole('button', { name: 'Weekly note', exact: true }).count()).toBe(1);
    const info = JSON.parse((await program.invoke('library_info')).text) as {
      items: { title: string; kind: string; sources?: string[]; id: string }[];
    };
    const levels = info.items.find((item) => item.title === 'levels.csv');
    expect(info.items.find((item) => item.title === 'Weekly note')?.sources).toEqual([levels?.id]);
    expect(problems).toEqual([]);
  });

  it('colours the item badge, and shows record ids and the project tint only when they are switched on', async () => {
    const { program, projectId } = await startWithLibrary();
    const style = (locator: Locator, property: string) =>
      locator.evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);
    for (const on of [false, true]) {
      const { page } = await open(
        program,
        projectId,
        on ? { 'quillon.display.ids': 'on', 'quillon.display.tint': 'on' } : { 'quillon.display.tint': 'off' },
      );
      const list = await showPane(page, 'Deliverables');
      await list.getByRole('button', { name: 'analysis.md', exact: true }).waitFor();
      expect(await list.locator('.debug-id').first().isVisible()).toBe(on);
      expect(await style(list.locator('.project-column-header'), 'border-top-style')).toBe(on ? 'solid' : 'none');
      await openRow(page, 'analysis.md');
      const badge = page.getByRole('region', { name: 'Item Preview — analysis.md' }).locator('.record-badge');
      expect([await badge.textContent(), await style(badge, 'color'), await style(badge, 'background-color')]).toEqual([
        'NOTE',
        'rgb(232, 207, 152)',
        'rgb(66, 55, 36)',
      ]);
      await page.context().close();
    }
  });

  it('starts a sheet from a source workbook converted by the reader', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    const list = await showPane(page, 'Deliverables');
    await list.getByRole('button', { name: 'Create deliverable' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add deliverable' });
    await dialog.getByLabel('Deliverable type').selectOption('Sheet');
    await dialog.getByLabel('Title').fill('Storage sheet');
    await dialog.getByLabel('Starting workbook').selectOption({ label: 'levels.csv' });
    await dialog.getByRole('button', { name: 'Add deliverable' }).click();
    await dialog.waitFor({ state: 'detached' });
    const deliverables = join(projectFolder(program.home), 'Deliverables');
    const name = readdirSync(deliverables).find((file) => file.startsWith('Storage sheet'));
    expect(name).toBeDefined();
    const workbook = JSON.parse(readFileSync(join(deliverables, name!), 'utf8')) as {
      name: string;
      sheets: Record<string, { cellData: Record<number, Record<number, { v?: unknown }>> }>;
    };
    expect(workbook.name).toBe('Storage sheet');
    const cells = Object.values(workbook.sheets)[0].cellData;
    expect([cells[0][0].v, cells[0][1].v, cells[1][0].v, cells[1][1].v]).toEqual(['day', 'fill', '2026-01-01', '71.2']);
    const info = JSON.parse((await program.invoke('library_info')).text) as {
      items: { title: string; sources?: string[]; id: string }[];
    };
    const levels = info.items.find((item) => item.title === 'levels.csv');
    expect(info.items.find((item) => item.title === 'Storage sheet')?.sources).toEqual([levels?.id]);
    // The new sheet shows as a sheet, not as its saved text.
    const preview = page.getByRole('region', { name: 'Item Preview — Storage sheet' });
    await expect
      .poll(() => preview.locator('output[aria-label="Selected cell"]').textContent(), { timeout: 30_000 })
      .toBe('A1 day');
    expect(await preview.getByText('Saved excerpt').count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it('deletes a deliverable, and refuses a stale delete and shows the reloaded list', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    const list = await showPane(page, 'Deliverables');
    await list.getByRole('checkbox', { name: 'Select graphic.svg' }).check();
    await list.getByRole('button', { name: 'Delete selected deliverables (1)' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Delete deliverable?' });
    expect(await confirm.getByText('Permanently delete “graphic.svg” from this project?').count()).toBe(1);
    await confirm.getByRole('button', { name: 'Delete deliverable' }).click();
    await confirm.waitFor({ state: 'detached' });
    await list.getByRole('button', { name: 'graphic.svg', exact: true }).waitFor({ state: 'detached' });

    // The file changes behind the list's back: the revision the list holds is stale.
    await list.getByRole('checkbox', { name: 'Select analysis.md' }).check();
    writeFileSync(join(projectFolder(program.home), 'Deliverables', 'analysis.md'), '# Changed elsewhere\n');
    await list.getByRole('button', { name: 'Delete selected deliverables (1)' }).click();
    const stale = page.getByRole('alertdialog', { name: 'Delete deliverable?' });
    await stale.getByRole('button', { name: 'Delete deliverable' }).click();
    await stale.getByRole('alert').waitFor();
    expect((await stale.getByRole('alert').textContent())?.length).toBeGreaterThan(0);
    await stale.getByRole('button', { name: 'Cancel' }).click();
    expect(await list.getByRole('button', { name: 'analysis.md', exact: true }).count()).toBe(1);
    expect(problems).toEqual([]);
  });
});

// Everything a chart could reach for, each attempt's outcome written into the chart.
const probeChart = `
const results = {};
const attempt = async (name, action) => {
  try { await action(); results[name] = 'allowed'; } catch (error) { results[name] = 'blocked'; }
};
await attempt('fetch', () => fetch('/invoke/library_info', { method: 'POST' }));
await attempt('xhr', () => new Promise((resolve, reject) => {
  const request = new XMLHttpRequest();
  request.onload = resolve;
  request.onerror = () => reject(new Error('xhr'));
  request.open('GET', 'http://127.0.0.1:1/');
  request.send();
}));
await attempt('frame', () => new Promise((resolve, reject) => {
  const frame = document.createElement('iframe');
  frame.src = 'data:text/html,<p>x</p>';
  frame.onload = () => { try { frame.contentDocument.body; resolve(); } catch (error) { reject(error); } };
  setTimeout(() => reject(new Error('no load')), 1500);
  root.append(frame);
}));
await attempt('open', () => { if (!window.open('https://example.org/')) throw new Error('refused'); });
await attempt('parent', () => parent.document.body.innerHTML);
await attempt('storage', () => localStorage.getItem('x'));
const out = document.createElement('pre');
out.id = 'results';
out.textContent = JSON.stringify(results);
root.append(out);
`;

describe('the deliverables list', () => {
  it('moves through the rows with the arrow keys and searches by name', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page } = await open(program, projectId);
    const list = await showPane(page, 'Deliverables');
    const focused = () => page.evaluate(() => document.activeElement?.textContent ?? '');
    await list.getByRole('button', { name: 'analysis.md', exact: true }).focus();
    const order = await list.locator('.deliverable-open').allTextContents();
    await page.keyboard.press('ArrowDown');
    await expect.poll(focused).toBe(order[1]);
    await page.keyboard.press('End');
    await expect.poll(focused).toBe(order[order.length - 1]);
    await page.keyboard.press('ArrowUp');
    await expect.poll(focused).toBe(order[order.length - 2]);
    await list.getByRole('searchbox', { name: 'Search deliverables' }).fill('GRAPH');
    expect(await list.locator('.deliverable-open').allTextContents()).toEqual(['graphic.svg']);
    await list.getByRole('searchbox', { name: 'Search deliverables' }).fill('nothing like it');
    expect(await list.getByText('No deliverables match your search.').count()).toBe(1);
  });
});

describe('the visualization pane', () => {
  const chartFrame = (page: Page) =>
    page.frameLocator('iframe[title="Visualization preview"]').frameLocator('iframe[title="Interactive chart"]');

  it('runs a chart in its sandbox, where network, frames, windows, parent and storage are out of reach', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    await openRow(page, 'chart.d3.js');
    await chartFrame(page).getByText('Chart drawn').waitFor();
    const pane = page.locator('section.pane-frame[aria-label="Visualization"]');
    expect(await pane.locator('iframe[title="Visualization preview"]').getAttribute('sandbox')).toBe('allow-scripts');

    await pane.getByRole('button', { name: 'Edit code' }).click();
    await pane.getByLabel('D3 code').fill(probeChart);
    await pane.getByRole('button', { name: 'Run' }).click();
    const results = JSON.parse((await chartFrame(page).locator('#results').textContent({ timeout: 15_000 })) ?? '{}');
    expect(results).toEqual({
      fetch: 'blocked',
      xhr: 'blocked',
      frame: 'blocked',
      open: 'blocked',
      parent: 'blocked',
      storage: 'blocked',
    });

    await pane.getByRole('button', { name: 'Edit code' }).click();
    await pane.getByLabel('D3 code').fill("throw new Error('no data for this day');");
    await pane.getByLabel('D3 code').press('Control+Enter');
    expect(await chartFrame(page).getByRole('alert').textContent()).toBe(
      'Could not render chart. no data for this day',
    );
    expect(problems).toEqual([]);
  });

  it('refuses to run the chart document opened as the top window', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page } = await open(program, projectId);
    await openRow(page, 'chart.d3.js');
    await chartFrame(page).getByText('Chart drawn').waitFor();
    const inner = await page
      .frameLocator('iframe[title="Visualization preview"]')
      .locator('iframe[title="Interactive chart"]')
      .getAttribute('srcdoc');
    const top = await page.context().newPage();
    await top.setContent(inner ?? '');
    expect(await top.getByRole('alert').textContent()).toBe('The chart requires an isolated preview.');
    expect(await top.getByText('Chart drawn').count()).toBe(0);
  });

  it('keeps a dirty draft when its file is deleted elsewhere, and says so', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page } = await open(program, projectId);
    await openRow(page, 'chart.d3.js');
    const pane = page.locator('section.pane-frame[aria-label="Visualization"]');
    await pane.getByRole('button', { name: 'Edit code' }).click();
    await pane.getByLabel('D3 code').fill("d3.select(root).append('p').text('edited');");
    const list = await showPane(page, 'Deliverables');
    await list.getByRole('checkbox', { name: 'Select chart.d3.js' }).check();
    await list.getByRole('button', { name: 'Delete selected deliverables (1)' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete deliverable' }).click();
    await pane.getByText('The saved visualization was deleted. Save a version to keep your edits.').waitFor();
    expect(await pane.getByLabel('D3 code').inputValue()).toBe("d3.select(root).append('p').text('edited');");
  });

  it('saves each version as a new deliverable', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    await showPane(page, 'Visualization');
    const pane = page.locator('section.pane-frame[aria-label="Visualization"]');
    await pane.getByRole('button', { name: 'Edit code' }).click();
    await pane.getByLabel('Visualization title').fill('Flows.d3.js');
    await pane.getByLabel('D3 code').fill("d3.select(root).append('p').text('v1');");
    await pane.getByRole('button', { name: 'Save version' }).click();
    await pane.getByText('Saved a version to Deliverables.').waitFor();
    await pane.getByLabel('D3 code').fill("d3.select(root).append('p').text('v2');");
    await pane.getByRole('button', { name: 'Save version' }).click();
    await expect
      .poll(
        async () =>
          JSON.parse((await program.invoke('library_info')).text).items.filter(
            (item: { format: string }) => item.format === 'Visualization',
          ).length,
      )
      .toBe(3);
    const info = JSON.parse((await program.invoke('library_info')).text) as {
      items: { title: string; body: string; format: string }[];
    };
    const saved = info.items.filter((item) => item.format === 'Visualization' && item.title !== 'chart.d3.js');
    expect(saved.map((item) => item.body).sort()).toEqual([
      "d3.select(root).append('p').text('v1');",
      "d3.select(root).append('p').text('v2');",
    ]);
    expect(problems).toEqual([]);
  });
});

describe('reader windows', () => {
  it('pins an item into a reader window once, and closes it from its header', async () => {
    const { program, projectId } = await startWithLibrary();
    const { page, problems } = await open(program, projectId);
    await openRow(page, 'analysis.md');
    const preview = page.getByRole('region', { name: 'Item Preview — analysis.md' });
    const opened = page.context().waitForEvent('page');
    await preview.getByRole('button', { name: 'Pin analysis.md in a new window' }).click();
    const reader = await opened;
    const pinned = reader.getByRole('region', { name: 'Item Preview — analysis.md' });
    await pinned.getByRole('heading', { name: 'Winter analysis' }).waitFor();
    expect(await pinned.getByLabel('Pinned preview').count()).toBe(1);
    expect(await pinned.getByRole('button', { name: /^Pin / }).count()).toBe(0);
    await expect.poll(() => reader.title()).toBe('analysis.md — Pinned Item Preview');
    expect(reader.viewportSize()?.width ?? 0).toBeGreaterThanOrEqual(520);

    // A second pin of the same item opens nothing new.
    await preview.getByRole('button', { name: 'Pin analysis.md in a new window' }).click();
    await page.waitForTimeout(500);
    expect(page.context().pages().length).toBe(2);

    // The button closes the window it sits in, so the click may end with its page already gone;
    // only that ending is expected.
    const closed = reader.waitForEvent('close');
    const clicked = reader
      .getByRole('button', { name: 'Close pinned preview' })
      .click()
      .then(
        () => undefined,
        (error: unknown) => error,
      );
    await closed;
    const failure = await clicked;
    if (failure instanceof Error && !/has been closed/.test(failure.message)) throw failure;
    expect(problems).toEqual([]);
  });
});
