// First page of a 500-page PDF against a 1-page PDF, in one run: the program headless on a temporary
// library, the page in Chromium. Reports both medians (source chosen to page 1 drawn) and their ratio.
import type { Browser } from 'playwright-core';
import { it } from 'vitest';
import { launchBrowser, startProgram, type Program } from '../../ui/e2e/harness';
import { attachedItem, chatAttaching } from '../../ui/e2e/panes';
import { median } from './library-runs';
import { textPdf } from '../../ui/e2e/fixtures/pdf-writer.mjs';

const opens = 7;

const pdfOf = (pages: number) =>
  textPdf(
    Array.from({ length: pages }, (_, index) => [
      [72, 700, 18, `Page ${index + 1} of the transmission report`],
      [72, 670, 11, 'Scheduled exchanges, net positions and reserve activation by hour.'],
    ]),
  );

// Both PDFs go into the energy project, the one the page opens, with a chat attaching them.
async function store(program: Program): Promise<void> {
  const created = JSON.parse((await program.invoke('library_create_project', { name: 'European energy', color: 'blue' })).text) as { projects: { id: string }[] };
  const project = created.projects[0].id;
  const rows = [1, 500].map((pages) => ({
    item: { id: `disk-item-pages-${pages}`, title: `${pages} pages`, project, body: '', kind: 'source' },
    file: { name: `pages-${pages}.pdf`, type: 'application/pdf', bytes: Array.from(pdfOf(pages)) },
  }));
  const chat = chatAttaching(project, 'Reports', rows.map((row) => row.item.id));
  const stored = await program.invoke('library_store_records', { rows: [...rows, chat] });
  if (stored.status !== 200) throw new Error(stored.text);
}

// Milliseconds from choosing the source to its first page drawn with its text layer.
async function firstPage(browser: Browser, program: Program, title: string): Promise<number> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(() => localStorage.setItem('ampora.arrangement', 'grid'));
  const page = await context.newPage();
  await page.goto(program.address);
  const button = await attachedItem(page, 'Reports', title);
  await button.waitFor();
  const started = performance.now();
  await button.click();
  await page.waitForFunction(
    () => {
      const slot = document.querySelector('.pdf-page[data-page="1"]');
      return !!slot && !slot.querySelector('.pdf-rendering') && (slot.querySelector('canvas')?.width ?? 0) > 0 && !!slot.querySelector('.textLayer span');
    },
    undefined,
    { timeout: 120_000, polling: 'raf' },
  );
  const elapsed = performance.now() - started;
  await context.close();
  return elapsed;
}

it('first page of a 500-page PDF against a 1-page PDF', async () => {
  const browser = await launchBrowser();
  const program = await startProgram();
  const times: Record<string, number[]> = { '1 pages': [], '500 pages': [] };
  try {
    await store(program);
    for (let open = 0; open < opens; open += 1) {
      for (const title of Object.keys(times)) times[title].push(await firstPage(browser, program, title));
    }
  } finally {
    await program.stop();
    await browser.close();
  }
  const one = median(times['1 pages']);
  const many = median(times['500 pages']);
  console.log(`PDF first page: 1 page ${one.toFixed(0)} ms, 500 pages ${many.toFixed(0)} ms, ratio ${(many / one).toFixed(2)}`);
});
