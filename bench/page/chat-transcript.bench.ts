// First paint of a chat of 2,000 messages (Markdown and saved tool steps) against an empty chat, in
// one run: the program headless on a temporary library, the page in Chromium. Reports both medians,
// their ratio, and the message elements the transcript keeps at the top, the middle and the bottom.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { it } from 'vitest';
import { stubWorkspaceReply, type Program } from '../../ui/e2e/harness';
import { measureLibraries, median } from './library-runs';

const loads = 7;

function libraryWith(count: number) {
  return (home: string) => {
    const project = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'European energy');
    for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam']) mkdirSync(join(project, folder), { recursive: true });
    writeFileSync(join(home, 'chat-messages'), String(count));
  };
}

function message(index: number) {
  if (index % 2 === 0) return { role: 'user', text: `Question ${index}: compare **day-ahead** prices for DE and FR.` };
  return {
    role: 'assistant',
    text: `## Answer ${index}\n\n| Zone | Price |\n|---|---|\n| DE | ${index}.5 |\n| FR | ${index}.2 |\n\n- first point\n- second point with \`code\``,
    steps: [
      { id: `s${index}a`, tool: 'Read', detail: '{\n  "file_path": "Sources/prices.csv"\n}', status: 'done', output: 'ok' },
      { id: `s${index}b`, tool: 'Bash', detail: '{\n  "command": "ls"\n}', status: 'done' },
    ],
  };
}

const markFirstPaint = () => {
  const observer = new MutationObserver(() => {
    if (!document.querySelector('.chat-transcript .chat-row')) return;
    observer.disconnect();
    requestAnimationFrame(() => ((window as unknown as { __chatShown: number }).__chatShown = performance.now()));
  });
  observer.observe(document, { childList: true, subtree: true });
};

async function measure(browser: Browser, program: Program): Promise<{ times: number[]; rows: number[] }> {
  const count = Number(readFileSync(join(program.home, 'chat-messages'), 'utf8'));
  const info = JSON.parse((await program.invoke('library_info')).text) as { root: string; projects: { id: string }[] };
  const projectId = info.projects[0].id;
  const chatId = `disk-item-${crypto.randomUUID()}`;
  const session = { id: chatId, provider: 'claude', instructions: '', template: '', attachments: [], messages: Array.from({ length: count }, (_, index) => message(index)) };
  const stored = await program.invoke('library_store_records', {
    rows: [{ item: { id: chatId, project: projectId, title: 'Long chat', body: 'Summary', kind: 'chat' }, session }],
    expectedRoot: info.root,
  });
  if (stored.status !== 200) throw new Error(stored.text);
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page: Page = await context.newPage();
  await page.route('**/invoke/energy_workspace', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: stubWorkspaceReply(projectId) }));
  await page.addInitScript(markFirstPaint);
  await page.goto(program.address);
  const pane = page.locator('section.pane-frame[aria-label="Agent"]');
  if (!(await pane.isVisible())) await page.locator('#pane-toggle-chat').click();
  await pane.getByRole('button', { name: 'Long chat' }).click();
  await pane.locator('.chat-transcript').waitFor();
  const times: number[] = [];
  for (let load = 0; load < loads; load += 1) {
    await page.reload();
    await page.waitForFunction(() => typeof (window as unknown as { __chatShown?: number }).__chatShown === 'number', undefined, { timeout: 120_000 });
    times.push(await page.evaluate(() => (window as unknown as { __chatShown: number }).__chatShown));
  }
  const transcript = pane.locator('.chat-transcript');
  const rows: number[] = [];
  for (const at of [0, 0.5, 1]) {
    await transcript.evaluate((element, fraction) => (element.scrollTop = (element.scrollHeight - element.clientHeight) * fraction), at);
    await page.waitForTimeout(300);
    rows.push(await pane.locator('.chat-message').count());
  }
  await context.close();
  return { times, rows };
}

it('first paint of a chat, 2,000 messages against none', async () => {
  const results = await measureLibraries([0, 2_000], libraryWith, measure);
  const none = median(results[0].times);
  const many = median(results[2_000].times);
  console.log(`chat first paint: empty ${none.toFixed(0)} ms, 2,000 messages ${many.toFixed(0)} ms, ratio ${(many / none).toFixed(2)}`);
  console.log(`message elements while scrolling (top, middle, bottom): ${results[2_000].rows.join(', ')}`);
});
