// End-to-end: the Agent pane against the real program with the stand-in agent program installed as
// "claude" in the temporary home: turns with tool steps, approvals, a reload mid-turn, Stop, an
// authentication failure, a stale pending turn, workflows and skills.
import { existsSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { buildDir, stubWorkspaceReply, testSession, type Program } from './harness';
import { showPane } from './panes';

const session = testSession();

const projectFolder = (home: string) =>
  join(home, '.local', 'share', 'com.tarnell.ampora', 'Library', 'European energy');
const claudePath = (home: string) => join(home, '.local', 'bin', 'claude');

const say = (value: unknown) => `say ${JSON.stringify(value)}`;
const init = say({ type: 'system', subtype: 'init', session_id: 's-1', model: 'claude-x' });
const toolUse = (id: string, command: string) =>
  say({
    type: 'assistant',
    message: { id: `m-${id}`, content: [{ type: 'tool_use', id, name: 'Bash', input: { command } }] },
  });
const canUse = (id: string, command: string) =>
  say({
    type: 'control_request',
    request_id: id,
    request: { subtype: 'can_use_tool', tool_name: 'Bash', input: { command } },
  });
const toolResult = (id: string) =>
  say({
    type: 'user',
    message: { content: [{ type: 'tool_result', tool_use_id: id, content: 'ok', is_error: false }] },
  });
const reply = (text: string) => [
  say({ type: 'assistant', message: { id: 'm-reply', content: [{ type: 'text', text }] } }),
  say({ type: 'result', subtype: 'success', is_error: false, result: text, session_id: 's-1' }),
];

// A library with one project, the stand-in "claude" and one scenario per turn, in order.
async function start(
  scenarios: string[][],
  extra?: (home: string) => void,
): Promise<{ program: Program; projectId: string }> {
  const program = await session.start(
    undefined,
    (home) => {
      const project = projectFolder(home);
      for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam'])
        mkdirSync(join(project, folder), { recursive: true });
      writeFileSync(join(project, 'Sources', 'prices.csv'), 'day,price\n2026-01-01,71.2\n');
      mkdirSync(join(home, '.local', 'bin'), { recursive: true });
      symlinkSync(join(buildDir, 'tests', 'agent_program'), claudePath(home));
      scenarios.forEach((lines, index) =>
        writeFileSync(`${claudePath(home)}.scenario.${index + 1}`, `${lines.join('\n')}\n`),
      );
      extra?.(home);
    },
    { ANTHROPIC_API_KEY: 'sk-ant-test-environment' },
  );
  const info = JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string }[] };
  return { program, projectId: info.projects[0].id };
}

async function open(program: Program, projectId: string): Promise<{ page: Page; problems: string[] }> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.route('**/invoke/energy_workspace', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: stubWorkspaceReply(projectId) }),
  );
  await page.goto(program.address);
  await agentPane(page).waitFor();
  return { page, problems };
}

function agentPane(page: Page) {
  return page.locator('section.pane-frame[aria-label="Agent"]');
}

async function showAgent(page: Page) {
  const pane = await showPane(page, 'Agent');
  await pane.locator('.chat-pane').waitFor();
  return pane;
}

async function send(page: Page, text: string) {
  const pane = await showAgent(page);
  const box = pane.getByRole('textbox', { name: 'Message' });
  // The readiness check must have found Claude Code ready before a message can go.
  await pane.getByText('Checking agent connections…').waitFor({ state: 'detached', timeout: 30_000 });
  await box.fill(text);
  await box.press('Enter');
  return pane;
}

describe('without an agent program', () => {
  it('says on Send why nothing went and how to install the program, and Settings says it too', async () => {
    const program = await session.start(undefined, (home) => {
      for (const folder of ['Sources', 'Sessions', 'Deliverables', '.pellam'])
        mkdirSync(join(projectFolder(home), folder), { recursive: true });
    });
    const info = JSON.parse((await program.invoke('library_info')).text) as { projects: { id: string }[] };
    const { page, problems } = await open(program, info.projects[0].id);
    const pane = await showAgent(page);
    await pane.getByText('Checking agent connections…').waitFor({ state: 'detached', timeout: 30_000 });
    const box = pane.getByRole('textbox', { name: 'Message' });
    await box.fill('Summarise the prices.');
    await box.press('Enter');
    // The readiness line turns into an alert naming the chosen program and how to install it.
    await expect
      .poll(() => pane.getByRole('alert').textContent())
      .toMatch(
        /^Not sent\. (Claude Code|Codex) CLI is unavailable\. Install \1 on this device\. Then check the connection again\./,
      );
    expect(await box.inputValue()).toBe('Summarise the prices.');
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('tablist', { name: 'Settings sections' }).getByRole('tab', { name: 'Agent' }).click();
    for (const name of ['Claude Code', 'Codex']) {
      await expect
        .poll(() => dialog.getByText(`Install ${name} on this device. Then check the connection again.`).count(), {
          timeout: 30_000,
        })
        .toBe(1);
    }
    expect(problems).toEqual([]);
  });
});

describe('agent turns', () => {
  it('streams steps, shows one approval at a time, resumes after a reload, remembers a command and saves the reply', async () => {
    const { program, projectId } = await start([
      [
        'expect 5000',
        'expect 5000',
        init,
        toolUse('t1', 'make -j2'),
        canUse('c1', 'make -j2'),
        toolUse('t2', 'ls -la'),
        canUse('c2', 'ls -la'),
        'expect 60000',
        'expect 60000',
        toolResult('t1'),
        toolResult('t2'),
        ...reply('Done. See the chart.'),
        'expect 5000',
        'exit 0',
      ],
    ]);
    const { page, problems } = await open(program, projectId);
    let pane = await send(page, 'Build the project');
    await pane.getByRole('tab', { name: 'Session: Build the project' }).waitFor();
    const approval = pane.getByRole('region', { name: 'Approval request' });
    await approval
      .getByText('Claude Code requests permission for Bash. 2 requests pending.')
      .waitFor({ timeout: 30_000 });
    await pane.getByText('Waiting for your approval').waitFor();
    expect(await pane.locator('.chat-live').isVisible()).toBe(true);

    // A reload mid-turn follows the same turn again.
    await page.reload();
    pane = await showAgent(page);
    await pane.getByText('Claude Code requests permission for Bash. 2 requests pending.').waitFor({ timeout: 30_000 });

    await pane.getByRole('button', { name: 'Inspect or save' }).click();
    const dialog = page.getByRole('dialog', { name: 'Bash' });
    await dialog
      .getByText('Save this exact command and its options for this chat on this device.', { exact: false })
      .waitFor();
    await dialog.getByRole('button', { name: 'Always allow this command' }).click();
    await pane.getByText('Claude Code requests permission for Bash.', { exact: true }).waitFor({ timeout: 10_000 });
    // The next request shows as soon as the first is taken; the rule is stored once the program answers.
    const savedRules = () =>
      page.evaluate(() => Object.entries(localStorage).filter(([key]) => key.startsWith('ampora.approvals.')));
    await expect.poll(async () => (await savedRules()).length, { timeout: 10_000 }).toBe(1);
    const saved = await savedRules();
    expect(JSON.parse(saved[0][1]).commands).toEqual([expect.stringMatching(/^[0-9a-f]{64}$/)]);
    await pane.getByRole('button', { name: 'Allow once' }).click();

    const agentMessage = pane.locator('.chat-message-agent');
    await agentMessage.getByText('Done. See the chart.').waitFor({ timeout: 30_000 });
    await agentMessage.getByText('Tool activity 2').waitFor();
    await pane.getByRole('button', { name: 'Save reply as deliverable' }).waitFor();
    expect(await pane.getByText('Saved command approvals · 1').count()).toBe(1);
    expect(problems).toEqual([]);
  });

  it('opens a chart the turn wrote in the Visualization pane and lists it under Created deliverables', async () => {
    const { program, projectId } = await start([
      [
        'expect 5000',
        'expect 5000',
        init,
        'sleep 3000',
        ...reply('The chart is in Deliverables.'),
        'expect 5000',
        'exit 0',
      ],
    ]);
    const { page, problems } = await open(program, projectId);
    const pane = await send(page, 'Chart the prices');
    // The turn's deliverables folder is named in the prompt the program was given.
    const record = `${claudePath(program.home)}.record.1`;
    await expect
      .poll(
        () =>
          existsSync(record) ? /Deliverables\/([0-9a-f-]{36})/.exec(readFileSync(record, 'utf8'))?.[1] : undefined,
        { timeout: 20_000 },
      )
      .toBeTruthy();
    const turnId = /Deliverables\/([0-9a-f-]{36})/.exec(readFileSync(record, 'utf8'))![1];
    const folder = join(projectFolder(program.home), 'Deliverables', turnId);
    mkdirSync(folder, { recursive: true });
    writeFileSync(
      join(folder, 'prices.d3.js'),
      "root.append(Object.assign(document.createElement('p'), { textContent: 'Prices' }));\n",
    );
    await pane.locator('.chat-message-agent').getByText('The chart is in Deliverables.').waitFor({ timeout: 30_000 });
    await pane
      .locator('.chat-created')
      .getByRole('button', { name: /prices/ })
      .waitFor();
    const visualization = page.locator('section.pane-frame[aria-label="Visualization"]');
    await visualization
      .getByText(/prices/)
      .first()
      .waitFor({ timeout: 10_000 });
    expect(problems).toEqual([]);
  });

  it('lets a request beyond the review limit only be denied', async () => {
    const huge = `echo ${'x'.repeat(270_000)}`;
    const { program, projectId } = await start([
      [
        'expect 5000',
        'expect 5000',
        init,
        toolUse('t1', huge),
        canUse('c1', huge),
        'expect 60000',
        ...reply('Understood.'),
        'expect 5000',
        'exit 0',
      ],
    ]);
    const { page } = await open(program, projectId);
    const pane = await send(page, 'Print a lot');
    await pane.getByText('Request exceeds the review limit.').first().waitFor({ timeout: 30_000 });
    expect(await pane.getByRole('button', { name: 'Allow once' }).isDisabled()).toBe(true);
    expect(await pane.getByRole('button', { name: 'Inspect request' }).count()).toBe(1);
    await pane.getByRole('button', { name: 'Deny' }).click();
    await pane.locator('.chat-message-agent').getByText('Understood.').waitFor({ timeout: 30_000 });
    expect(readFileSync(`${claudePath(program.home)}.record.1`, 'utf8')).toContain('"behavior":"deny"');
  });

  it('stops a running turn and marks the message stopped', async () => {
    const { program, projectId } = await start([['expect 5000', 'expect 5000', init, 'drain']]);
    const { page } = await open(program, projectId);
    const pane = await send(page, 'Wait for me');
    const stop = pane.getByRole('button', { name: 'Stop the turn' });
    await pane.getByText('Waiting for Claude Code').waitFor({ timeout: 30_000 });
    await stop.click();
    await pane.locator('.chat-message-user').getByText('Turn stopped.').waitFor({ timeout: 30_000 });
    await pane.getByRole('button', { name: 'Send' }).waitFor();
  });

  it('reads an authentication failure of the program as one sentence', async () => {
    const { program, projectId } = await start([
      [
        'expect 5000',
        'expect 5000',
        init,
        say({
          type: 'result',
          subtype: 'error_during_execution',
          is_error: true,
          result: 'API Error: 401 {"type":"error","error":{"type":"authentication_error"}}',
          session_id: 's-1',
        }),
        'expect 5000',
        'exit 0',
      ],
    ]);
    const { page } = await open(program, projectId);
    const pane = await send(page, 'Hello');
    await pane
      .locator('.chat-message-user')
      .getByText('Turn failed. Claude Code rejected the connection. Sign in again or replace the API key in Settings.')
      .waitFor({ timeout: 30_000 });
  });

  it('offers to dismiss a pending turn the program does not know', async () => {
    const { program, projectId } = await start([]);
    const root = (JSON.parse((await program.invoke('library_info')).text) as { root: string }).root;
    const chatId = `disk-item-${crypto.randomUUID()}`;
    const stale = crypto.randomUUID();
    const stored = await program.invoke('library_store_records', {
      rows: [
        {
          item: { id: chatId, project: projectId, title: 'Old chat', body: '', kind: 'chat' },
          session: {
            id: chatId,
            provider: 'claude',
            instructions: '',
            template: '',
            attachments: [],
            messages: [{ role: 'user', text: 'Earlier' }],
            pending: stale,
          },
        },
      ],
      expectedRoot: root,
    });
    expect(stored.status).toBe(200);
    const { page } = await open(program, projectId);
    const pane = await showAgent(page);
    await pane.getByRole('button', { name: 'Old chat' }).click();
    await pane.getByText('A previous turn has no saved reply.').waitFor({ timeout: 20_000 });
    await pane.getByRole('button', { name: 'Dismiss pending turn' }).click();
    await pane.getByText('Turn failed. No reply was saved.').waitFor();
  });
});

describe('workflows and skills', () => {
  it('starts a chat from a workflow, edits a workflow and picks an installed skill with "/"', async () => {
    const { program, projectId } = await start([], (home) => {
      const skill = join(home, '.claude', 'skills', 'review');
      mkdirSync(skill, { recursive: true });
      writeFileSync(
        join(skill, 'SKILL.md'),
        '---\nname: review\ndescription: Review a note\n---\nReview the attached note.\n',
      );
    });
    const { page, problems } = await open(program, projectId);
    const pane = await showAgent(page);

    await pane.getByRole('button', { name: 'Edit Compare sources workflow' }).click();
    const editor = page.getByRole('dialog', { name: 'Compare sources' });
    const text = editor.getByRole('textbox', { name: 'Instructions' });
    await text.fill('Compare the prices only.');
    await editor.getByRole('button', { name: 'Save instructions' }).click();
    await editor.getByText('Instructions saved').waitFor();
    await page.keyboard.press('Escape');

    // A save against a file changed on disk meanwhile keeps the person's text.
    await pane.getByRole('button', { name: 'Edit Review infrastructure workflow' }).click();
    const stale = page.getByRole('dialog', { name: 'Review infrastructure' });
    const template = stale.getByRole('tab', { name: 'Template' });
    await template.click();
    mkdirSync(join(projectFolder(program.home), '.pellam', 'templates'), { recursive: true });
    writeFileSync(join(projectFolder(program.home), '.pellam', 'templates', 'infrastructure.md'), 'Changed elsewhere.');
    await stale.getByRole('textbox', { name: 'Template' }).fill('My template.');
    await stale.getByRole('button', { name: 'Save template' }).click();
    await stale.getByText('This workflow file changed. Reopen the editor to load the saved version.').waitFor();
    expect(await stale.getByRole('textbox', { name: 'Template' }).inputValue()).toBe('My template.');
    await page.keyboard.press('Escape');

    await pane.getByRole('button', { name: 'Compare sources', exact: true }).click();
    const setup = pane.getByRole('dialog', { name: 'Compare sources' });
    expect(await setup.getByRole('textbox', { name: 'Instructions' }).inputValue()).toBe('Compare the prices only.');
    await setup.getByRole('combobox', { name: 'Destination folder' }).fill('Reviews');
    await setup.getByRole('button', { name: 'Start chat' }).click({ timeout: 30_000 });
    await pane.getByRole('tab', { name: 'Session: Compare sources' }).waitFor();
    expect(readdirSync(join(projectFolder(program.home), 'Sessions', 'Reviews'))).toHaveLength(1);
    await pane.getByText('Skill instructions and template').waitFor();

    const box = pane.getByRole('textbox', { name: 'Message' });
    // "@" at the start opens the file picker instead of being typed.
    await box.focus();
    await page.keyboard.type('@');
    const picker = pane.getByRole('dialog', { name: 'Choose files' });
    await picker.getByRole('treeitem', { name: /prices\.csv/ }).click();
    await picker.getByText('1 selected · up to 8').waitFor();
    await picker.getByRole('button', { name: 'Apply selection' }).click();
    await pane.locator('.chat-chip', { hasText: 'prices.csv' }).waitFor();
    expect(await box.inputValue()).toBe('');
    await box.fill('Please /rev');
    await pane
      .getByRole('option', { name: /review/ })
      .first()
      .waitFor({ timeout: 20_000 });
    await box.press('Enter');
    expect(await box.inputValue()).toBe('Please ');
    await pane.locator('.chat-chip', { hasText: 'review' }).waitFor();
    expect(problems).toEqual([]);
  });
});
