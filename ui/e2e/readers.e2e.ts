// End-to-end: the source view, the PDF reader with its text index and Find, and the workbook viewer,
// over the loopback transport with real text recognition.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { testSession, type Program } from './harness';
import { attachedItem, chatAttaching } from './panes';

const session = testSession();

type Source = { id: string; title: string; file: string; type: string; body?: string; bytes?: Buffer };

const fixture = (name: string) => readFileSync(join(import.meta.dirname, 'fixtures', name));

// The program with one project holding the given sources: the energy project, which the page opens.
async function library(sources: Source[]): Promise<Program> {
  const program = await session.start();
  const created = await program.invoke('library_create_project', { name: 'European energy', color: 'blue' });
  expect(created.status, created.text).toBe(200);
  const project = JSON.parse(created.text).projects[0].id as string;
  const rows = sources.map((source) => ({
    item: { id: source.id, title: source.title, project, body: source.body ?? '', kind: 'source' },
    file: { name: source.file, type: source.type, bytes: Array.from(source.bytes ?? fixture(source.file)) },
  }));
  const chat = chatAttaching(
    project,
    'Reading list',
    sources.map((source) => source.id),
  );
  const stored = await program.invoke('library_store_records', { rows: [...rows, chat] });
  expect(stored.status, stored.text).toBe(200);
  return program;
}

// Sources open from the attachment list of a chat that holds them all.
async function chooseSource(page: Page, title: string): Promise<void> {
  await (await attachedItem(page, 'Reading list', title)).click();
}

type Opened = { page: Page; commands: string[]; problems: string[] };

async function open(program: Program, title: string): Promise<Opened> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(() => localStorage.setItem('ampora.arrangement', 'grid'));
  const page = await context.newPage();
  const commands: string[] = [];
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('request', (request) => {
    const match = /\/invoke\/([a-z_]+)/.exec(request.url());
    if (match) commands.push(match[1]);
  });
  await page.goto(program.address);
  await chooseSource(page, title);
  return { page, commands, problems };
}

describe('the source view', () => {
  it('shows a text original as text and another format as its saved excerpt', async () => {
    const program = await library([
      {
        id: 'disk-item-log',
        title: 'Gate log',
        file: 'gate.log',
        type: 'text/plain',
        bytes: Buffer.from('06:00 nomination accepted\n07:00 renomination'),
      },
      {
        id: 'disk-item-memo',
        title: 'Memo',
        file: 'memo.docx',
        type: 'application/octet-stream',
        body: 'Memo excerpt',
        bytes: Buffer.from('PK'),
      },
    ]);
    const log = await open(program, 'Gate log');
    await expect
      .poll(() => log.page.locator('.text-source-body').textContent())
      .toBe('06:00 nomination accepted\n07:00 renomination');
    const memo = await open(program, 'Memo');
    await memo.page.getByText('This file format has no original preview.').waitFor();
    await memo.page.getByText('Memo excerpt').waitFor();
  });

  it('renders a Markdown original as a note', async () => {
    const program = await library([
      {
        id: 'disk-item-brief',
        title: 'Brief',
        file: 'brief.md',
        type: 'text/markdown',
        bytes: Buffer.from('# Storage outlook\n\n- **Fill** at 71%\n\n<b>raw</b>'),
      },
    ]);
    const { page, problems } = await open(program, 'Brief');
    const preview = page.getByRole('region', { name: 'Item Preview — Brief' });
    await preview.getByRole('heading', { name: 'Storage outlook' }).waitFor();
    expect(await preview.locator('li strong').textContent()).toBe('Fill');
    expect(await preview.locator('b').count()).toBe(0);
    expect(await preview.locator('.text-source-body').count()).toBe(0);
    expect(problems).toEqual([]);
  });
});

describe('the PDF reader', () => {
  it('indexes a page with a text layer as native text, without recognition, and finds in it', async () => {
    const program = await library([
      { id: 'disk-item-report', title: 'Flows report', file: 'text-layer.pdf', type: 'application/pdf' },
    ]);
    const { page, commands, problems } = await open(program, 'Flows report');
    await page.locator('.pdf-page-form').getByText('of 2').waitFor();
    await page.locator('section[aria-label="Page 1"] canvas').waitFor();
    await page.getByText('0 of 2 pages indexed').waitFor();
    await page.getByRole('button', { name: 'Recognize text locally' }).click();
    await page.getByText('Text index complete').waitFor();
    expect(commands.filter((command) => command === 'library_save_pdf_page')).toHaveLength(2);
    expect(commands).not.toContain('recognize_pdf_page');

    const find = page.getByRole('searchbox', { name: 'Find in PDF' });
    await find.fill('  NET   transfer ');
    await page.getByText('1 matching line').waitFor();
    await find.press('Enter');
    await page.getByText('1 of 1').waitFor();
    await page.getByRole('button', { name: 'Page 1', exact: true }).waitFor();
    await page.locator('section[aria-label="Page 1"] .pdf-mark').waitFor();
    await find.fill('no such words');
    await page.getByText('No matches', { exact: true }).waitFor();
    await find.press('Escape');
    expect(await find.inputValue()).toBe('');
    expect(problems).toEqual([]);
  });

  it('recognises an image-only page, saves it, and finds it with Enter and Shift+Enter after reopening', async () => {
    const program = await library([
      { id: 'disk-item-scan', title: 'Outage scan', file: 'image-only.pdf', type: 'application/pdf' },
    ]);
    const first = await open(program, 'Outage scan');
    await first.page.getByRole('button', { name: 'Recognize text locally' }).click();
    await first.page.getByText('Text index complete').waitFor({ timeout: 45_000 });
    expect(first.commands).toContain('recognize_pdf_page');
    await first.page.locator('svg[aria-label="Recognized text on page 1"]').waitFor();
    await first.page.context().close();

    const again = await open(program, 'Outage scan');
    await again.page.getByText('Text index complete').waitFor();
    const find = again.page.getByRole('searchbox', { name: 'Find in PDF' });
    await find.fill('capacity reduced');
    await again.page.getByText('1 matching line').waitFor();
    await find.press('Shift+Enter');
    await again.page.getByText('1 of 1').waitFor();
    await find.fill('c');
    await again.page.getByText('2 matching lines').waitFor();
    await find.press('Enter');
    await again.page.getByText('1 of 2').waitFor();
    await find.press('Shift+Enter');
    await find.press('Shift+Enter');
    await again.page.getByText('1 of 2').waitFor();
    expect(again.commands).not.toContain('recognize_pdf_page');
    expect(again.problems).toEqual([]);
  });

  it('shows a refused recognition as an alert, counts the failed page, and recognises it on retry', async () => {
    const program = await library([
      { id: 'disk-item-scan', title: 'Outage scan', file: 'image-only.pdf', type: 'application/pdf' },
    ]);
    const { page } = await open(program, 'Outage scan');
    const refusal = 'The page image could not be read.';
    await page.route('**/invoke/recognize_pdf_page', (route) =>
      route.fulfill({ status: 400, contentType: 'text/plain', body: refusal }),
    );
    await page.getByRole('button', { name: 'Recognize text locally' }).click();
    await page.locator('.pdf-text-tools').getByRole('alert').getByText(refusal).waitFor();
    const status = page.locator('.pdf-index-status');
    await expect.poll(() => status.textContent()).toBe('0 of 1 pages indexed · 1 page failed');
    expect(await status.getAttribute('title')).toBe('Pages 1');
    await page.unroute('**/invoke/recognize_pdf_page');
    await page.getByRole('button', { name: 'Retry text recognition' }).click();
    await expect.poll(() => status.textContent(), { timeout: 45_000 }).toBe('Text index complete');
  });

  it('opens at the stored last page, clamped to the page count', async () => {
    const program = await library([
      { id: 'disk-item-report', title: 'Flows report', file: 'text-layer.pdf', type: 'application/pdf' },
    ]);
    const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
    await context.addInitScript(() => {
      localStorage.setItem('ampora.arrangement', 'grid');
      localStorage.setItem('quillon.pdf.page.disk-item-report', '40');
    });
    const page = await context.newPage();
    await page.goto(program.address);
    await chooseSource(page, 'Flows report');
    await expect.poll(() => page.locator('.pdf-page-field').inputValue()).toBe('2');
    expect(await page.evaluate(() => localStorage.getItem('quillon.pdf.page.disk-item-report'))).toBe('2');

    // A narrower column keeps the same page at the top of the view.
    const offset = () =>
      page.evaluate(() => {
        const scroller = document.querySelector('.pdf-scroll')!;
        return Math.round(
          document.querySelector('.pdf-page[data-page="2"]')!.getBoundingClientRect().top -
            scroller.getBoundingClientRect().top,
        );
      });
    await expect.poll(offset).toBeLessThanOrEqual(1);
    await page.setViewportSize({ width: 1100, height: 900 });
    await expect.poll(offset).toBeLessThanOrEqual(1);
    expect(await offset()).toBeGreaterThanOrEqual(-1);
    expect(await page.locator('.pdf-page-field').inputValue()).toBe('2');
  });

  it('shows the saved excerpt when the PDF cannot be opened', async () => {
    const program = await library([
      {
        id: 'disk-item-broken',
        title: 'Broken',
        file: 'broken.pdf',
        type: 'application/pdf',
        body: 'Saved words',
        bytes: Buffer.from('not a pdf at all'),
      },
    ]);
    const { page } = await open(program, 'Broken');
    await page.getByText('The original PDF could not be opened.').waitFor();
    await page.getByText('Saved excerpt').waitFor();
    await page.getByText('Saved words').waitFor();
  });
});

describe('the workbook viewer', () => {
  it('shows an XLSX read-only: typing changes nothing, copying works', async () => {
    const program = await library([
      {
        id: 'disk-item-flows',
        title: 'Flows',
        file: 'flows.xlsx',
        type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
      },
    ]);
    const { page, problems } = await open(program, 'Flows');
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: program.origin });
    const selected = page.locator('output[aria-label="Selected cell"]');
    await expect.poll(() => selected.textContent(), { timeout: 30_000 }).toBe('A1 Border');
    // The toolbar's tab is drawn in the page's dark colours, not as the runtime's light pill.
    const tab = page.locator('.workbook-grid [data-u-comp="headerbar"] button', { hasText: /^Start$/ });
    const colours = await tab.evaluate((button) => {
      const probe = document.createElement('span');
      probe.style.background = 'var(--raised)';
      document.body.append(probe);
      const raised = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return { tab: getComputedStyle(button).backgroundColor, raised };
    });
    expect(colours.tab).toBe(colours.raised);

    // An empty cell right of and below the data (the box also holds the toolbar, the formula bar and
    // the sheet tabs): typing into it leaves it empty.
    const box = (await page.locator('.workbook-grid').boundingBox())!;

    const far = { x: box.x + box.width * 0.8, y: box.y + box.height * 0.6 };
    // The grid takes clicks once it has drawn itself.
    await expect
      .poll(async () => {
        await page.mouse.click(far.x, far.y);
        return selected.textContent();
      })
      .not.toBe('A1 Border');
    const empty = await selected.textContent();
    await page.keyboard.type('changed');
    await page.keyboard.press('Enter');
    await page.mouse.click(far.x, far.y);
    await expect.poll(() => selected.textContent()).toBe(empty);

    // Walk up from there to row 1, then left along it to A1, letting the grid settle after each click.
    let y = far.y;
    while (y > box.y && !/^[A-Z]+1 /.test((await selected.textContent()) ?? '')) {
      y -= 6;
      await page.mouse.click(far.x, y);
      await page.waitForTimeout(40);
    }
    for (let x = far.x; x > box.x && !(await selected.textContent())?.startsWith('A1 '); x -= 12) {
      await page.mouse.click(x, y);
      await page.waitForTimeout(40);
    }
    expect(await selected.textContent()).toBe('A1 Border');
    await page.keyboard.press('Control+C');
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toContain('Border');
    expect(problems).toEqual([]);
  });

  it('shows a CSV and falls back to the excerpt for a CSV of empty lines', async () => {
    const program = await library([
      { id: 'disk-item-prices', title: 'Prices', file: 'prices.csv', type: 'text/csv' },
      { id: 'disk-item-empty', title: 'Empty', file: 'empty-lines.csv', type: 'text/csv', body: 'Nothing here' },
    ]);
    const prices = await open(program, 'Prices');
    await prices.page.locator('.workbook-grid canvas').first().waitFor({ timeout: 30_000 });
    const empty = await open(program, 'Empty');
    await empty.page.getByText('The original workbook could not be opened.').waitFor({ timeout: 30_000 });
    await empty.page.getByText('Saved excerpt').waitFor();
  });
});
