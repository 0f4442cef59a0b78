// End-to-end: the layout of every main view in Chromium at 1440x900 and 1000x700, once with every pane
// shown (first as a new install opens, with the Data Canvas and the Agent, and in each arrangement of the
// Layouts menu) and once with two panes stacked, the bar of a failed refresh over the panes where it
// takes their room, read from the real layout (see layoutProblems), and every popup closing on Escape and
// on a click outside. Each view leaves one screenshot per size and pane count in
// build/test-output/page-layout.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { buildDir, setSource, testSession, type Program } from './harness';
import { layoutProblems, outsideWindow } from './layout';
import { attachedItem, chatAttaching, settled, showPane } from './panes';
import { writeHourlyDay } from './hourly-store';
import { boardCapture, capture, dayMs, futuresOf, isoDay, seed } from './saved-captures';

const session = testSession();
const output = process.env.AMPORA_LAYOUT_OUTPUT ?? join(buildDir, 'test-output', 'page-layout');
const now = Date.now();
const today = Date.parse(isoDay(now));
const patience = { timeout: 30_000 };

const fixture = (name: string) => Array.from(readFileSync(join(import.meta.dirname, 'fixtures', name)));
const sources = [
  { id: 'disk-item-layout-pdf', title: 'Text layer', file: 'text-layer.pdf', type: 'application/pdf' },
  {
    id: 'disk-item-layout-xlsx',
    title: 'Volumes',
    file: 'volumes.xlsx',
    type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  },
  { id: 'disk-item-layout-csv', title: 'Prices', file: 'prices.csv', type: 'text/csv' },
  // A note is drawn a moment after its preview opens.
  { id: 'disk-item-layout-md', title: 'Analysis', file: 'analysis.md', type: 'text/markdown', drawn: '.note-body' },
];

// A saved board of `day` whose capture also reported futures trades that day.
const boardWithFutures = (day: string, capturedAt: number, price: number) => ({
  ...boardCapture(day, capturedAt, price),
  ...futuresOf(day, price / 2),
});

// The program on two saved boards with futures (so the curve has an earlier day to compare with) and
// the newer board day's hourly readings, with the energy project holding one source per reader, two
// deliverables and a chat that attaches the sources.
async function start(): Promise<Program> {
  // A damaged capture lists as unreadable, its sentence beside the day.
  const unreadable = capture('dated', isoDay(today - 3 * dayMs), today - 2 * dayMs, 45, ['DE']);
  unreadable.eexTrades[0].settlement = 'Financial';
  const boards = seed([
    unreadable,
    boardWithFutures(isoDay(today - 2 * dayMs), today - dayMs, 60),
    boardWithFutures(isoDay(today - dayMs), now - 3_600_000, 80),
  ]);
  const program = await session.start(undefined, (home) => {
    boards(home);
    writeHourlyDay(home, isoDay(today - dayMs), 6200);
  });
  // The futures source is off until the person turns it on.
  await setSource(program, 'eex', true);
  const info = JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string; name: string }[] };
  const project = info.projects[0].id;
  const rows = sources.map((source) => ({
    item: { id: source.id, title: source.title, project, body: '', kind: 'source' },
    file: { name: source.file, type: source.type, bytes: fixture(source.file) },
  }));
  const deliverables = ['Weekly storage note with a long title that has to give way in a narrow pane', 'Prices'].map(
    (title, index) => ({
      item: {
        id: `disk-item-layout-note-${index}`,
        title,
        project,
        body: `# ${title}\n\nFill rose.`,
        kind: 'deliverable',
        format: 'Note',
        sources: [],
      },
    }),
  );
  const stored = await program.invoke('library_store_records', {
    rows: [
      ...rows,
      ...deliverables,
      chatAttaching(
        project,
        'Reading list',
        sources.map((source) => source.id),
      ),
    ],
  });
  expect(stored.status, stored.text).toBe(200);
  return program;
}

type Size = { width: number; height: number };
// Every pane the workspace offers shown, or two panes stacked in one column.
type Panes = 'every' | 'stacked';

const paneNames = ['Data Canvas', 'Item Preview', 'Agent', 'Deliverables', 'Visualization'] as const;
type PaneName = (typeof paneNames)[number];
const paneKeys: Record<PaneName, string> = {
  'Data Canvas': 'canvas',
  'Item Preview': 'item',
  Agent: 'chat',
  Deliverables: 'deliverables',
  Visualization: 'visualization',
};

// The stored pane preferences of the stacked runs: every pane in one column, only the canvas and the
// Item Preview shown.
const stackedPreferences = {
  version: 3,
  hidden: ['chat', 'deliverables', 'visualization'],
  order: ['canvas', 'item', 'chat'],
  sizes: {},
  tree: {
    split: 'column',
    axis: 'vertical',
    percent: 50,
    first: 'canvas',
    second: {
      split: 'rest',
      axis: 'vertical',
      percent: 50,
      first: 'item',
      second: { split: 'tail', axis: 'vertical', percent: 50, first: 'chat', second: 'deliverables' },
    },
  },
};

async function shownPanes(page: Page): Promise<number> {
  return page
    .locator('.workspace-split-root section.pane-frame')
    .evaluateAll((frames) => frames.filter((frame) => frame.getBoundingClientRect().width > 0).length);
}

// Shows the panes a run wants for the next views: every pane, or the first two offered of `wanted`.
// Wanted panes are shown before the others are collapsed, since the last shown pane cannot be.
async function arrange(page: Page, panes: Panes, wanted: readonly PaneName[]) {
  const toggle = (pane: PaneName) => page.locator(`#pane-toggle-${paneKeys[pane]}`);
  const shown = async (pane: PaneName) =>
    (await toggle(pane).getAttribute('aria-label'))?.startsWith('Collapse') ?? false;
  const offered = async (pane: PaneName) =>
    (await toggle(pane).isVisible()) && ((await shown(pane)) || !(await toggle(pane).isDisabled()));
  const chosen: PaneName[] = [];
  for (const pane of panes === 'every' ? paneNames : wanted)
    if (chosen.length < (panes === 'every' ? 5 : 2) && (await offered(pane))) chosen.push(pane);
  for (const pane of chosen) if (!(await shown(pane))) await toggle(pane).click();
  for (const pane of paneNames)
    if (!chosen.includes(pane) && (await offered(pane)) && (await shown(pane))) await toggle(pane).click();
}

// Checks the page as it stands and writes its screenshot; the problems are collected, not thrown,
// so one run names every view that breaks.
async function look(page: Page, size: Size, view: string, found: string[]): Promise<void> {
  await settled(page);
  const count = await shownPanes(page);
  await page.screenshot({ path: join(output, `${view}-${size.width}x${size.height}-${count}-panes.png`) });
  for (const problem of await layoutProblems(page))
    found.push(`${view} at ${size.width}x${size.height} with ${count} panes: ${problem}`);
}

async function stage(page: Page, name: string) {
  await page.getByRole('group', { name: 'Workspace view' }).first().getByRole('button', { name, exact: true }).click();
}

async function hides(popup: Locator) {
  return popup.waitFor({ state: 'hidden', timeout: 2_000 }).then(
    () => true,
    () => false,
  );
}

// A popup closes on Escape, on a click outside it and when the focus leaves it (Control-K to the
// search field); one that does not is a problem, closed by its toggle instead. `open` opens it and
// gives the popup; the click lands on the footer's build label.
async function closes(page: Page, what: string, open: () => Promise<Locator>, toggle: Locator, found: string[]) {
  let popup = await open();
  await page.keyboard.press('ControlOrMeta+K');
  if (!(await hides(popup))) {
    found.push(`${what} stays open when the focus moves to the search field`);
    await toggle.click();
    await hides(popup);
  }
  popup = await open();
  await page.keyboard.press('Escape');
  if (!(await hides(popup))) {
    found.push(`${what} does not close on Escape`);
    await toggle.click();
    await hides(popup);
  }
  popup = await open();
  // Where a person's click lands, whatever lies over the label (a menu's backdrop, say).
  const label = (await page.locator('.workspace-build').boundingBox())!;
  await page.mouse.click(label.x + label.width / 2, label.y + label.height / 2);
  if (!(await hides(popup))) {
    found.push(`${what} does not close on a click outside`);
    await toggle.click();
    await hides(popup);
  }
}

// A refresh that reaches no data service, as every start without a network does: the failure bar
// shows above the panes until something else is chosen.
async function refreshFails(page: Page) {
  await page.getByRole('button', { name: 'Morvane', exact: true }).click();
  await page.getByRole('menuitem', { name: 'Get latest data' }).click();
  await page.locator('.capture-strip .capture-error').waitFor(patience);
}

// The Layouts menu's arrangements, and whether each puts the Agent below the others.
const arrangements = [
  ['Stacked sidebar', false],
  ['Agent below', true],
  ['Four panels (2 × 2)', false],
  ['Agent below three', true],
  ['Three columns', false],
] as const;

// An arrangement shows what it names: the Data Canvas and the Agent open (not folded to their
// headers), the Agent under the canvas where its name says "below", and no empty pane taking the
// room they need.
async function arrangementProblems(page: Page, label: string, below: boolean): Promise<string[]> {
  const slots = await page.locator('.workspace-split-root [data-slot]').evaluateAll((found) =>
    found.map((slot) => {
      const box = slot.getBoundingClientRect();
      return {
        pane: slot.getAttribute('data-slot'),
        folded: slot.hasAttribute('data-folded'),
        shown: box.width > 0 && box.height > 0,
        top: box.top,
        bottom: box.bottom,
      };
    }),
  );
  const problems: string[] = [];
  const canvas = slots.find((slot) => slot.pane === 'canvas' && slot.shown);
  const agent = slots.find((slot) => slot.pane === 'chat' && slot.shown);
  for (const [pane, slot] of [
    ['Data Canvas', canvas],
    ['Agent', agent],
  ] as const)
    if (!slot || slot.folded) problems.push(`"${label}" leaves the ${pane} ${slot ? 'folded' : 'hidden'}`);
  if (below && canvas && agent && agent.top < canvas.bottom - 1)
    problems.push(`"${label}" does not put the Agent below the Data Canvas`);
  return problems;
}

// Each arrangement of the Layouts menu chosen in turn, ending on the default "Three columns".
async function eachArrangement(page: Page, size: Size, found: string[]) {
  for (const [label, below] of arrangements) {
    await page.getByRole('button', { name: 'Arrange workspace panels' }).click();
    await page.getByRole('menuitemradio', { name: label, exact: true }).click();
    await page.getByRole('menu').first().waitFor({ state: 'hidden' });
    await look(page, size, `arrangement-${label.toLowerCase().replace(/\W+/g, '-')}`, found);
    // At 1000x700 the canvas's controls and board and the Agent's composer are taller than the window:
    // the two stand side by side there instead.
    for (const problem of await arrangementProblems(page, label, below && size.height >= 900))
      found.push(`at ${size.width}x${size.height}: ${problem}`);
  }
}

// Whether `element` shows whole inside what its pane lets show, or why not.
async function outOfView(element: Locator): Promise<string | null> {
  return element.evaluate((target) => {
    const box = target.getBoundingClientRect();
    for (let parent = target.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
      const style = getComputedStyle(parent);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const frame = parent.getBoundingClientRect();
      if (box.top < frame.top - 1 || box.bottom > frame.bottom + 1)
        return `at ${Math.round(box.top)}-${Math.round(box.bottom)} where ${Math.round(frame.top)}-${Math.round(frame.bottom)} shows`;
    }
    return null;
  });
}

describe('the layout of every main view', () => {
  it.each([
    { width: 1440, height: 900, panes: 'every' as Panes },
    { width: 1000, height: 700, panes: 'every' as Panes },
    { width: 1440, height: 900, panes: 'stacked' as Panes },
    { width: 1000, height: 700, panes: 'stacked' as Panes },
  ])(
    'at $width x $height with $panes panes',
    async ({ panes, ...size }) => {
      mkdirSync(output, { recursive: true });
      const program = await start();
      const context = await session.browser().newContext({ viewport: size });
      const page = await context.newPage();
      const errors: string[] = [];
      page.on('pageerror', (error) => errors.push(error.message));
      const found: string[] = [];
      if (panes === 'stacked') {
        await context.addInitScript((stored) => {
          if (!sessionStorage.getItem('layout-test-arranged'))
            localStorage.setItem('quillon.panes.v1.Analyze & Monitor', stored);
          sessionStorage.setItem('layout-test-arranged', '1');
        }, JSON.stringify(stackedPreferences));
      }
      await page.goto(program.address);

      // Every view stage can be reached: none is hidden by the app bar.
      await expect.poll(() => page.locator('.workspace-build').textContent(), patience).toBe('Local workspace');
      await page.locator('.board-svg').waitFor(patience);
      for (const name of ['Map Grid', 'Futures', 'Infrastructure Map', 'Tree View', 'Snapshots']) {
        const where = await outsideWindow(
          page,
          page.getByRole('group', { name: 'Workspace view' }).first().getByRole('button', { name, exact: true }),
        );
        if (where) found.push(`the "${name}" stage ${where}`);
      }
      const dayButton = page.getByRole('group', { name: 'Board day controls' }).locator('button[aria-expanded]');
      const picker = page.getByRole('dialog', { name: 'Board day' });
      // As a new install opens: the Data Canvas and the Agent side by side, the day picker open, then
      // each arrangement of the Layouts menu.
      if (panes === 'every') {
        await look(page, size, 'default-board', found);
        await dayButton.click();
        await picker.waitFor();
        await look(page, size, 'default-board-day-picker', found);
        await page.keyboard.press('Escape');
        await picker.waitFor({ state: 'hidden' });
        await eachArrangement(page, size, found);
      }
      await arrange(page, panes, ['Data Canvas', 'Agent']);
      await look(page, size, 'map-grid-board', found);
      await refreshFails(page);
      await look(page, size, 'map-grid-board-refresh-failed', found);
      // The app bar's project and "+" menus.
      for (const [what, trigger, shot] of [
        ['the project menu', page.getByRole('button', { name: 'Morvane', exact: true }), 'project-menu'],
        ['the "+" menu', page.getByRole('button', { name: 'Add to Morvane' }), 'add-menu'],
      ] as const) {
        await closes(
          page,
          what,
          async () => {
            await trigger.click();
            const menu = page.getByRole('menu').first();
            await menu.waitFor();
            await look(page, size, shot, found);
            return menu;
          },
          trigger,
          found,
        );
      }
      // The board day picker.
      await closes(
        page,
        'the board day picker',
        async () => {
          await dayButton.click();
          await picker.waitFor();
          await look(page, size, 'board-day-picker', found);
          return picker;
        },
        dayButton,
        found,
      );
      // A zone's preview: its hourly chart, then its reading history's trend.
      await page.locator('[data-select="zone:AT"]').focus();
      await page.keyboard.press('Enter');
      await arrange(page, panes, ['Data Canvas', 'Item Preview']);
      await page.locator('.board-svg').waitFor(patience);
      const zone = page.getByRole('article', { name: 'Austria' });
      await zone
        .getByRole('region', { name: 'Hourly readings · Austria' })
        .locator('.hourly-plot')
        .first()
        .waitFor(patience);
      await zone.locator('.hourly-chart .chart-legend').scrollIntoViewIfNeeded();
      await look(page, size, 'zone-hourly', found);
      // Its table of hours, scrolled a little past its header row.
      const hours = zone.locator('details.hourly-table').first();
      await hours.locator('summary').click();
      await hours.locator('thead').evaluate((header) => {
        let scroller = header.parentElement;
        while (scroller && !/auto|scroll/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
        if (scroller)
          scroller.scrollTop += header.getBoundingClientRect().top - scroller.getBoundingClientRect().top + 4;
      });
      await look(page, size, 'zone-hourly-table', found);
      await hours.locator('summary').click();
      const history = zone.locator('details', { has: page.locator('summary', { hasText: 'Reading history' }) }).first();
      if ((await history.getAttribute('open')) === null) await history.locator('summary').first().click();
      await history.getByRole('button', { name: 'Request history' }).click();
      await history.locator('.history-trend').waitFor(patience);
      await history.locator('.history-trend-x').scrollIntoViewIfNeeded();
      await look(page, size, 'zone-history', found);
      // A narrow window shows the preview alone; its back button returns to the board.
      const back = page.getByRole('button', { name: 'Back to Map Grid' });
      if (await back.isVisible()) await back.click();
      await arrange(page, panes, ['Data Canvas', 'Item Preview']);
      await page.getByRole('radio', { name: 'Country atlas' }).click();
      await page.locator('.country-atlas').waitFor(patience);
      await look(page, size, 'map-grid-atlas', found);
      await refreshFails(page);
      await look(page, size, 'map-grid-atlas-refresh-failed', found);

      await stage(page, 'Futures');
      await arrange(page, panes, ['Data Canvas', 'Agent']);
      await page.locator('.forward-chart svg').waitFor(patience);
      await look(page, size, 'futures', found);
      await stage(page, 'Infrastructure Map');
      await page.locator('.inventory-table, table').first().waitFor(patience);
      await refreshFails(page);
      await look(page, size, 'infrastructure-map', found);
      await page.locator('.inventory-table, table').first().scrollIntoViewIfNeeded();
      await look(page, size, 'infrastructure-table', found);
      // Figures line up on the right.
      const capacity = page.locator('table td.numeric').first();
      expect(await capacity.evaluate((cell) => getComputedStyle(cell).textAlign)).toBe('right');
      await stage(page, 'Tree View');
      await look(page, size, 'tree-view', found);

      // The Snapshots screen while its list loads (its reply held back), in a new tab, since the page keeps
      // a list it has read; then with the list.
      const loading = await context.newPage();
      let release = () => {};
      const held = new Promise<void>((done) => (release = done));
      await loading.route('**/invoke/list_energy_snapshots', async (route) => {
        await held;
        await route.continue();
      });
      await loading.goto(program.address);
      await expect.poll(() => loading.locator('.workspace-build').textContent(), patience).toBe('Local workspace');
      await stage(loading, 'Snapshots');
      await loading.locator('section.snapshot-list').getByText('Loading snapshots…').waitFor(patience);
      await look(loading, size, 'snapshots-loading', found);
      release();
      await loading.close();
      await stage(page, 'Snapshots');
      const rows = page.getByRole('list', { name: 'Snapshots' }).locator('.snapshot-row-open');
      await rows.first().waitFor(patience);
      await look(page, size, 'snapshots', found);
      // Every entry of the calendar key has its swatch.
      const key = page.getByRole('list', { name: 'Calendar key' }).getByRole('listitem');
      for (const entry of await key.all())
        expect(
          (await entry.locator('span').boundingBox())?.width ?? 0,
          (await entry.textContent()) ?? '',
        ).toBeGreaterThan(3);
      // By keyboard: a row squeezed under its neighbours' texts would swallow a click.
      await rows.first().focus();
      await page.keyboard.press('Enter');
      await page.locator('.snapshot-preview').first().waitFor(patience);
      await arrange(page, panes, ['Data Canvas', 'Item Preview']);
      await look(page, size, 'snapshot-preview', found);
      await stage(page, 'Map Grid');
      await arrange(page, panes, ['Agent', 'Item Preview']);

      // Each reader, opened from the chat that attaches the sources.
      for (const source of sources) {
        const listed = page.getByRole('listitem').getByRole('button', { name: source.title, exact: true });
        await ((await listed.isVisible()) ? listed : await attachedItem(page, 'Reading list', source.title)).click();
        const preview = page.getByRole('region', { name: `Item Preview — ${source.title}` });
        await preview.waitFor(patience);
        await preview
          .locator('.reader-note')
          .first()
          .waitFor({ state: 'detached', timeout: 30_000 })
          .catch(() => undefined);
        // Looked at as a person sees it: the document drawn, with its diagrams.
        if (source.drawn) await preview.locator(source.drawn).first().waitFor(patience);
        await preview
          .locator('.note-diagram-loading')
          .first()
          .waitFor({ state: 'detached', ...patience });
        await look(page, size, `reader-${source.file.split('.').pop()}`, found);
      }
      // The PDF reader above the Deliverables list.
      await page.getByRole('listitem').getByRole('button', { name: sources[0].title, exact: true }).click();
      await page.getByRole('region', { name: `Item Preview — ${sources[0].title}` }).waitFor(patience);
      await arrange(page, panes, ['Item Preview', 'Deliverables']);
      await showPane(page, 'Deliverables');
      await look(page, size, 'deliverables', found);
      await arrange(page, panes, ['Data Canvas', 'Agent']);

      // The Agent pane: a new chat's composer with each of its menus open.
      const agent = await showPane(page, 'Agent');
      const composer = agent.getByRole('textbox', { name: 'Message' });
      await composer.waitFor(patience);
      await refreshFails(page);
      await look(page, size, 'agent-composer', found);
      const modelButton = agent.locator('.chat-composer-bar button[aria-haspopup="menu"]');
      await closes(
        page,
        'the model menu',
        async () => {
          // The search field the focus went to belongs to the canvas, which may fold the Agent.
          await showPane(page, 'Agent');
          await modelButton.click();
          const modelMenu = page.getByRole('menu', { name: 'Model and approval mode' });
          await modelMenu.waitFor();
          await look(page, size, 'agent-model-menu', found);
          return modelMenu;
        },
        modelButton,
        found,
      );
      const skillButton = agent.getByRole('button', { name: 'Choose skill' });
      await closes(
        page,
        'the skill list',
        async () => {
          // The search field the focus went to belongs to the canvas, which may fold the Agent.
          await showPane(page, 'Agent');
          await skillButton.click();
          const skills = agent.locator('.chat-skill-picker');
          await skills.waitFor();
          await look(page, size, 'agent-skill-menu', found);
          return skills;
        },
        skillButton,
        found,
      );
      const filesButton = agent.getByRole('button', { name: 'Choose files' });
      await closes(
        page,
        'the file picker',
        async () => {
          // The search field the focus went to belongs to the canvas, which may fold the Agent.
          await showPane(page, 'Agent');
          await filesButton.click();
          const files = page.getByRole('dialog', { name: 'Choose files' });
          await files.waitFor();
          await look(page, size, 'agent-file-picker', found);
          return files;
        },
        page
          .getByRole('dialog', { name: 'Choose files' })
          .getByRole('button', { name: /^(Cancel|Close)/ })
          .first(),
        found,
      );
      // The file picker with a folder opened, and the setup "+ › Create deliverable" opens.
      await showPane(page, 'Agent');
      await filesButton.click();
      const files = page.getByRole('dialog', { name: 'Choose files' });
      await files.getByRole('treeitem', { expanded: false }).first().click();
      await look(page, size, 'agent-file-picker-expanded', found);
      await files.getByRole('button', { name: 'Cancel' }).click();
      await page.getByRole('button', { name: 'Add to Morvane' }).click();
      await page.getByRole('menuitem', { name: 'Create deliverable' }).click();
      const startChat = agent.getByRole('button', { name: 'Start chat' });
      await startChat.waitFor(patience);
      await settled(page);
      await look(page, size, 'agent-create-deliverable', found);
      const unseen = await outOfView(startChat);
      if (unseen)
        found.push(
          `at ${size.width}x${size.height}: "Start chat" of the new deliverable's setup is out of view, ${unseen}`,
        );
      // The setup's own file picker, a folder opened in it.
      await agent.getByRole('button', { name: /^Attached files/ }).click();
      await files.getByRole('treeitem', { expanded: false }).first().click();
      await look(page, size, 'agent-setup-file-picker', found);
      await files.getByRole('button', { name: 'Cancel' }).click();
      await files.waitFor({ state: 'hidden' });
      await agent.getByRole('button', { name: 'Cancel' }).last().click();
      const layouts = page.getByRole('button', { name: 'Arrange workspace panels' });
      await closes(
        page,
        'the layouts menu',
        async () => {
          await layouts.click();
          const menu = page.getByRole('menu').first();
          await menu.waitFor();
          await look(page, size, 'layouts-menu', found);
          // A browser tab cannot hold a pane window: detaching is left to the desktop window.
          const detach = await menu.getByRole('menuitem', { name: /^Detach / }).count();
          if (detach)
            found.push(`the layouts menu offers Detach (${detach} items), which does nothing in a browser tab`);
          return menu;
        },
        layouts,
        found,
      );

      // Every section of the settings dialog.
      await page.getByRole('button', { name: 'Settings', exact: true }).click();
      const dialog = page.getByRole('dialog');
      const tablist = dialog.getByRole('tablist', { name: 'Settings sections' });
      await tablist.waitFor();
      const tabs = await tablist.getByRole('tab').all();
      expect(tabs.length).toBeGreaterThan(1);
      for (const tab of tabs) {
        const label = (await tab.textContent())!.trim();
        await tab.click();
        await look(page, size, `settings-${label.toLowerCase().replace(/\W+/g, '-')}`, found);
      }

      expect(found).toEqual([]);
      expect(errors).toEqual([]);
    },
    180_000,
  );
});
