// End-to-end: the item preview, the deliverables list, the new-deliverable dialog and the
// visualization pane over a temporary library, in Chromium through the loopback transport.
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, startProgram, type Program } from './harness';

let browser: Browser;
const running: Program[] = [];

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

afterEach(async () => {
  await Promise.all(running.splice(0).map((program) => program.stop()));
});

const fixtures = join(import.meta.dirname, 'fixtures');

function projectFolder(home: string): string {
  return join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'European energy');
}

// A library with one project whose Deliverables hold the fixtures, then the program on it.
async function startWithLibrary(extra?: (project: string) => void): Promise<{ program: Program; projectId: string }> {
  const program = await startProgram(undefined, (home) => {
    const project = projectFolder(home);
    for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam']) mkdirSync(join(project, folder), { recursive: true });
    for (const name of ['report.html', 'graphic.svg', 'analysis.md', 'chart.d3.js']) copyFileSync(join(fixtures, name), join(project, 'Deliverables', name));
    writeFileSync(join(project, 'Sources', 'levels.csv'), 'day,fill\n2026-01-01,71.2\n');
    extra?.(project);
  });
  running.push(program);
  const info = JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string }[] };
  return { program, projectId: info.projects[0].id };
}

// The energy workspace command comes with the snapshot views; here it answers the library's project.
async function open(program: Program, projectId: string): Promise<{ page: Page; problems: string[] }> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.route('**/invoke/energy_workspace', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ projectId, captureId: '', countryItems: {}, snapshot: {} }) }),
  );
  await page.goto(program.address);
  await page.locator('.pane-frame').first().waitFor();
  await page.getByRole('button', { name: 'Deliverables' }).first().waitFor();
  return { page, problems };
}

const paneIds: Record<string, string> = { Deliverables: 'deliverables', Visualization: 'visualization', 'Item Preview': 'item' };

async function showPane(page: Page, name: string) {
  const frame = page.locator(`section.pane-frame[aria-label="${name}"]`);
  if (!(await frame.isVisible())) await page.locator(`#pane-toggle-${paneIds[name]}`).click();
  await frame.waitFor();
  return frame;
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
    expect(await inside.locator('h1').evaluate((element) => getComputedStyle(element).color)).toBe('rgb(230, 184, 116)');
    const child = page.frames().find((candidate) => candidate !== page.mainFrame());
    await page.waitForTimeout(300);
    expect(await child?.title()).toBe('Storage report');
    expect(await preview.getByRole('button', { name: /^Show in folder: / }).getAttribute('title')).toMatch(/^Show in folder · Deliverables\/report\.html$/);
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
    expect(await preview.getByRole('heading', { name: 'Winter analysis' }).getAttribute('data-source-offset')).toBe('31');
    expect(await preview.getByText('title: Winter analysis').count()).toBe(0);
    const diagram = preview.getByRole('img', { name: 'Border flows' });
    expect(await diagram.getAttribute('viewBox')).toBe('0 0 300 120');
    expect(await diagram.locator('rect').getAttribute('x')).toBe('10');
    expect(await diagram.locator('line').getAttribute('marker-end')).toMatch(/^url\(#diagram-.+-arrow\)$/);
    const mermaid = preview.getByRole('img', { name: 'Mermaid diagram' });
    await mermaid.waitFor({ timeout: 20_000 });
    expect(await mermaid.getAttribute('src')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
    expect(await preview.getByRole('link', { name: 'the operator' }).getAttribute('href')).toBe('https://example.org/data');
    expect(await preview.getByRole('link', { name: 'this' }).count()).toBe(0);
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
    expect(await dialog.getByLabel('Deliverable type').locator('option').allTextContents()).toEqual(['Note', 'Insight', 'Report', 'HTML', 'Sheet']);
    await dialog.getByLabel('Title').fill('  Weekly note ');
    await dialog.getByLabel('Content').fill('# Week 1\n\nStorage **rose**.');
    await submit.click();
    await dialog.waitFor({ state: 'detached' });
    const preview = page.getByRole('region', { name: 'Item Preview — Weekly note' });
    await preview.getByRole('heading', { name: 'Week 1' }).waitFor();
    expect(await list.getByRole('button', { name: 'Weekly note', exact: true }).count()).toBe(1);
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
