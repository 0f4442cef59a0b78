// End-to-end: the settings dialog against the real program: data-source switches and the price zone,
// the app folders with a stand-in file manager, the agent programs with stand-in `claude` and `codex`,
// and provider keys in the throwaway keyring of scripts/run-tests, with the live-price fake.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
  existsSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { buildDir, testSession, type Program } from './harness';

const session = testSession();
// Generous waits: the machine running the suites may be loaded, and a sign-in ends after seconds.
const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 20_000 });
const agentProgram = join(buildDir, 'tests', 'agent_program');
const liveSources = join(buildDir, 'tests', 'fake_live_sources');
// Only the keyring scripts/run-tests made for the tests may be filled and locked.
const throwawayKeyring = process.env.AMPORA_THROWAWAY_KEYRING === '1';

const scratch = mkdtempSync(join(tmpdir(), 'ampora-settings-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

function script(path: string, text: string): void {
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, text);
  chmodSync(path, 0o755);
}

// A folder of stand-ins put first on the program's PATH: an `xdg-open` that records what it was given.
function standIns(): { bin: string; opened: string; path: string } {
  const bin = mkdtempSync(join(scratch, 'bin-'));
  const opened = join(bin, 'opened');
  script(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  return { bin, opened, path: `${bin}:${process.env.PATH ?? '/usr/bin:/bin'}` };
}

async function openSettings(
  program: Program,
): Promise<{ page: Page; dialog: Locator; commands: string[]; replies: Map<string, string> }> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const commands: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/invoke/'))
      commands.push(`${request.url().split('/invoke/')[1]} ${request.postData() ?? ''}`);
  });
  // The last reply of each command.
  const replies = new Map<string, string>();
  page.on('response', async (response) => {
    if (response.url().includes('/invoke/'))
      replies.set(response.url().split('/invoke/')[1], await response.text().catch(() => ''));
  });
  await page.goto(program.address);
  await page.locator('.pane-frame').first().waitFor();
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  return { page, dialog, commands, replies };
}

async function section(dialog: Locator, name: string): Promise<void> {
  await dialog.getByRole('tablist', { name: 'Settings sections' }).getByRole('tab', { name }).click();
}

async function settingsFile(program: Program): Promise<Record<string, unknown>> {
  return JSON.parse((await program.invoke('read_device_settings')).text);
}

describe('data sources', () => {
  it('saves one switch and the price zone, still set after a reload', async () => {
    const program = await session.start();
    const { page, dialog } = await openSettings(program);
    await section(dialog, 'Data sources');
    const energinet = dialog.getByRole('checkbox', { name: 'Energinet · Denmark' });
    expect(await energinet.getAttribute('aria-checked')).toBe('false');
    await energinet.click();
    await poll(async () => (await settingsFile(program)).enabledSources).toMatchObject({
      eex: false,
      energinet: true,
      elia: false,
      fingrid: false,
    });

    await dialog.getByRole('combobox', { name: 'Zenthal bidding zone' }).click();
    await page.getByRole('option', { name: 'DK1 · Denmark (DK1)' }).click();
    await poll(async () => (await settingsFile(program)).zenthalZone).toBe('DK1');

    // Closed and opened again, the dialog shows the section last shown; "Manage API keys" moves on.
    await dialog.getByRole('button', { name: 'Close settings' }).click();
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await dialog.getByRole('button', { name: 'Manage API keys' }).click();
    await poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe('API keys');
    expect(await dialog.getByRole('tab', { name: 'API keys' }).getAttribute('aria-selected')).toBe('true');

    await page.reload();
    await page.locator('.pane-frame').first().waitFor();
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await section(dialog, 'Data sources');
    await poll(() => dialog.getByRole('checkbox', { name: 'Energinet · Denmark' }).getAttribute('aria-checked')).toBe(
      'true',
    );
    expect(await dialog.getByRole('combobox', { name: 'Zenthal bidding zone' }).textContent()).toContain(
      'DK1 · Denmark (DK1)',
    );
  });

  it('shows a stale save’s sentence, then the stored values', async () => {
    const program = await session.start();
    const { dialog } = await openSettings(program);
    await section(dialog, 'Data sources');
    const elia = dialog.getByRole('checkbox', { name: 'Elia · Belgium' });
    await elia.waitFor();
    // Another window saves first; the page still holds the older value as `expected`.
    const other = await program.invoke('save_device_setting', {
      key: 'enabledSources',
      value: { eex: false, elia: true },
      expected: null,
    });
    expect(other.status).toBe(200);
    await dialog.getByRole('checkbox', { name: 'Elexon · Great Britain' }).click();
    await poll(() => dialog.getByRole('alert').textContent()).toBe(
      'Workspace settings changed. Review the latest settings and try again.',
    );
    await poll(() => elia.getAttribute('aria-checked')).toBe('true');
    expect(await dialog.getByRole('checkbox', { name: 'Elexon · Great Britain' }).getAttribute('aria-checked')).toBe(
      'false',
    );
    expect((await settingsFile(program)).enabledSources).toEqual({ eex: false, elia: true });
  });
});

describe('app folders', () => {
  it('lists the folders, opens one in the file manager and says when one is gone', async () => {
    const { opened, path } = standIns();
    const program = await session.start(
      undefined,
      (home) => mkdirSync(join(home, '.cache', 'com.tarnell.ampora'), { recursive: true }),
      { PATH: path },
    );
    const { dialog } = await openSettings(program);
    await section(dialog, 'Storage');
    const list = dialog.getByRole('list', { name: 'App folders' });
    await list.waitFor();
    // The energy project's folders come between the library and the application's own when it is open.
    await poll(() => list.getByRole('listitem').allTextContents()).toEqual(
      expect.arrayContaining([
        `Library${join(program.dataDir, 'Library')}Open folder`,
        `Application data${program.dataDir}Open folder`,
        `Device settings${program.dataDir}Open folder`,
        `Cache${join(program.home, '.cache', 'com.tarnell.ampora')}Open folder`,
      ]),
    );
    await dialog.getByRole('button', { name: 'Open Library folder' }).click();
    await poll(() => (existsSync(opened) ? readFileSync(opened, 'utf8') : '')).toBe(
      `${join(program.dataDir, 'Library')}\n`,
    );

    rmSync(join(program.home, '.cache', 'com.tarnell.ampora'), { recursive: true });
    await dialog.getByRole('button', { name: 'Open Cache folder' }).click();
    await poll(() => dialog.getByRole('alert').textContent()).toBe('The folder is unavailable.');
    await dialog.getByRole('button', { name: 'Refresh folders' }).click();
    await poll(() => list.getByRole('listitem').last().textContent()).toContain('Not created');
    expect(await dialog.getByRole('button', { name: 'Open Cache folder' }).count()).toBe(0);
  });
});

// The stand-in codex plays the scenarios of the phase named in a file, so that a test can say which
// answers come next however often the page reads the account.
function codexPhases(home: string) {
  const root = join(home, 'codex-phases');
  const phaseFile = join(root, 'phase');
  script(join(home, '.local', 'bin', 'codex'), `#!/bin/sh\nread -r phase < '${phaseFile}'\nexec "$phase/codex" "$@"\n`);
  const opening = [
    'expect 10000',
    'say {"id":1,"result":{"userAgent":"pellam-test/0.172.3 (Linux)"}}',
    'expect 10000',
    'expect 10000',
  ];
  const account = (reported: string) =>
    [...opening, `say {"id":101,"result":{"account":${reported}}}`, 'drain'].join('\n');
  const signedIn = '{"type":"chatgpt","email":"ada@example.test","planType":"plus"}';
  return {
    // The first start of the phase plays `first`, every later one reads the account as `reported`.
    phase(name: string, reported: string, first?: string[]) {
      const folder = join(root, name);
      mkdirSync(folder, { recursive: true });
      symlinkSync(agentProgram, join(folder, 'codex'));
      writeFileSync(join(folder, 'codex.version'), 'codex-cli 0.172.3');
      for (let start = 1; start <= 80; start += 1) {
        writeFileSync(
          join(folder, `codex.scenario.${start}`),
          start === 1 && first ? [...opening, ...first].join('\n') : account(reported),
        );
      }
      writeFileSync(phaseFile, folder);
    },
    signedIn,
  };
}

function claudeSignedOut(home: string): void {
  const claude = join(home, '.local', 'bin', 'claude');
  mkdirSync(join(claude, '..'), { recursive: true });
  symlinkSync(agentProgram, claude);
  for (let start = 1; start <= 80; start += 1) writeFileSync(`${claude}.scenario.${start}`, 'say {"loggedIn":false}\n');
}

describe('agent programs', () => {
  it('shows both programs’ CLI and account, and signs Codex in and out', async () => {
    const { opened, path } = standIns();
    let codex: ReturnType<typeof codexPhases> | undefined;
    const program = await session.start(
      undefined,
      (home) => {
        claudeSignedOut(home);
        codex = codexPhases(home);
        codex.phase('signed-out', 'null');
      },
      { PATH: path },
    );
    const { page, dialog, replies } = await openSettings(program);
    await section(dialog, 'Agent');
    const claude = dialog.getByRole('region', { name: 'Claude Code' });
    const codexBlock = dialog.getByRole('region', { name: 'Codex' });
    await poll(() => claude.locator('[data-cli]').getAttribute('data-state')).toBe('Installed');
    await poll(() => codexBlock.locator('[data-cli]').getAttribute('data-state')).toBe('Installed');
    await poll(() => claude.textContent()).toContain('Claude CLI accountSigned out');
    expect(await claude.textContent()).toContain('Run claude auth login in Terminal. Check the connection again.');
    await poll(() => claude.textContent()).toContain('AuthenticationSign-in required');
    await poll(() => codexBlock.textContent()).toContain('CLI account signed out');
    await poll(() => dialog.locator('.agent-status-line').textContent()).toBe(
      'Connect a provider to start a new chat.',
    );

    codex!.phase('signing-in', codex!.signedIn, [
      'say {"id":101,"result":{"authUrl":"https://auth.example.test/sign-in","loginId":"l-1"}}',
      'sleep 3000',
      'say {"method":"account/login/completed","params":{"success":true}}',
      'drain',
    ]);
    await codexBlock.getByRole('button', { name: 'Sign in to Codex' }).click();
    await poll(() => (existsSync(opened) ? readFileSync(opened, 'utf8') : '')).toBe(
      'https://auth.example.test/sign-in\n',
    );
    await poll(() => codexBlock.textContent()).toContain('CLI account signed in');
    // The page reads the account until the sign-in has finished; the next answers belong to the sign-out.
    await poll(() => replies.get('project_codex_account')).toContain('"signingIn":false');

    codex!.phase('signed-out-again', 'null', ['say {"id":101,"result":{}}', 'drain']);
    await codexBlock.getByRole('button', { name: 'Sign out of Codex' }).click();
    expect(await codexBlock.textContent()).toContain('Sign out of the Ampora Codex account?');
    await codexBlock.getByRole('button', { name: 'Confirm sign out' }).click();
    await poll(() => codexBlock.textContent()).toContain('CLI account signed out');
    expect(await codexBlock.getByRole('alert').count()).toBe(0);

    // The footer's status popover shows the same CLI rows.
    await dialog.getByRole('button', { name: 'Close settings' }).click();
    await page.getByRole('button', { name: 'Status', exact: true }).hover();
    const status = page.locator('.system-status');
    await poll(() => status.locator('[data-cli="claude"]').getAttribute('data-state')).toBe('Installed');
    expect(await status.locator('[data-cli="claude"]').textContent()).toBe('Claude Code Installed');
  });

  it('reads "Unavailable" without the programs, opened on the Agent section by the chat views’ event', async () => {
    const program = await session.start();
    const { page, dialog } = await openSettings(program);
    await dialog.getByRole('button', { name: 'Close settings' }).click();
    await page.evaluate(() => window.dispatchEvent(new Event('ampora-agent-settings')));
    await poll(() => dialog.getByRole('tab', { name: 'Agent' }).getAttribute('aria-selected')).toBe('true');
    const claude = dialog.getByRole('region', { name: 'Claude Code' });
    await poll(() => claude.locator('[data-cli]').getAttribute('data-state')).toBe('Unavailable');
    await poll(() => claude.textContent()).toContain('Claude CLI accountUnavailable');
    await poll(() => claude.textContent()).toContain('AuthenticationCLI unavailable');
    await poll(() =>
      dialog.getByRole('region', { name: 'Codex' }).locator('[data-cli]').getAttribute('data-state'),
    ).toBe('Unavailable');
  });
});

// The program's own items in the throwaway keyring.
function clearKeyring(): void {
  spawnSync('secret-tool', [
    'clear',
    'service',
    'com.tarnell.ampora.api-keys',
    'account',
    'Ampora grouped provider keys v1',
  ]);
}

function gdbus(...args: string[]): string {
  return execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets', ...args], {
    encoding: 'utf8',
  });
}

function collectionPath(): string {
  const reply = gdbus(
    '--object-path',
    '/org/freedesktop/secrets',
    '--method',
    'org.freedesktop.Secret.Service.ReadAlias',
    'default',
  );
  return /'([^']+)'/.exec(reply)![1];
}

function locked(): boolean {
  return gdbus(
    '--object-path',
    collectionPath(),
    '--method',
    'org.freedesktop.DBus.Properties.Get',
    'org.freedesktop.Secret.Collection',
    'Locked',
  ).includes('true');
}

function lockKeyring(): void {
  gdbus(
    '--object-path',
    '/org/freedesktop/secrets',
    '--method',
    'org.freedesktop.Secret.Service.Lock',
    `['${collectionPath()}']`,
  );
  expect(locked()).toBe(true);
}

// Unlocked again with the throwaway password of scripts/run-tests.
function unlockKeyring(): void {
  const unlocked = spawnSync(join(buildDir, 'tests', 'ampora_unlock_test_keyring'), { encoding: 'utf8' });
  if (unlocked.status !== 0) throw new Error(unlocked.stderr || 'The throwaway keyring could not be unlocked again.');
  expect(locked()).toBe(false);
}

// The live-price fake as its own program: the settings it prints go to the program's environment.
async function startLiveSources(day: string): Promise<{ environment: Record<string, string>; stop: () => void }> {
  const child = spawn(liveSources, [day, 'token-1'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise<string>((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(out.split('\n')[0]);
    });
    child.on('exit', (code) => reject(new Error(`fake_live_sources ended with ${code}`)));
  });
  const settings = JSON.parse(line) as Record<string, string>;
  return {
    environment: { AMPORA_ZENTHAL_BASE: settings.AMPORA_ZENTHAL_BASE, CURL_CA_BUNDLE: settings.CURL_CA_BUNDLE },
    stop: () => child.stdin.end(),
  };
}

describe('provider keys without a keyring service', () => {
  it('says in the back end’s words that no keyring service runs', async () => {
    const program = await session.start(undefined, undefined, {
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/ampora-test-bus',
    });
    const { dialog } = await openSettings(program);
    await section(dialog, 'API keys');
    await poll(() => dialog.getByRole('status').textContent()).toBe(
      'Cannot inspect the grouped provider keys. No keyring service is running in this session. Start GNOME Keyring (or another Secret Service keyring) and try again.',
    );
    expect(await dialog.locator('[data-provider="fingrid"]').textContent()).toContain('Saved key status unavailable');
  });
});

describe.skipIf(!throwawayKeyring)('provider keys in the keyring', () => {
  it('adds, replaces and removes a key, refusing a bad one before anything is sent', async () => {
    clearKeyring();
    try {
      const program = await session.start();
      const { page, dialog, commands } = await openSettings(program);
      await section(dialog, 'API keys');
      const row = dialog.locator('[data-provider="agsi"]');
      await poll(() => row.textContent()).toContain('No key configured');

      await row.getByRole('button', { name: 'Add GIE AGSI+ API key' }).click();
      const field = row.getByRole('textbox', { name: 'GIE AGSI+ API key', exact: true });
      expect(await field.getAttribute('type')).toBe('password');
      // The field holds at most 4,096 characters; a longer value set past that limit is refused too.
      for (const bad of ['with space', '', 'k'.repeat(4097)]) {
        await field.evaluate((input, value) => ((input as HTMLInputElement).value = value), bad);
        await row.getByRole('button', { name: 'Save key' }).click();
        await poll(() => row.getByRole('alert').textContent()).toBe(
          'Enter a key of up to 4,096 printable ASCII characters without spaces.',
        );
      }
      expect(commands.filter((command) => command.startsWith('save_data_credential'))).toEqual([]);

      await field.fill('  agsi-first-key  ');
      await row.getByRole('button', { name: 'Save key' }).click();
      await poll(() => dialog.getByRole('status').textContent()).toBe('GIE AGSI+ key saved.');
      expect(commands.filter((command) => command.startsWith('save_data_credential'))).toEqual([
        'save_data_credential {"provider":"agsi","value":"agsi-first-key"}',
      ]);
      await poll(() => row.textContent()).toContain('Saved key');
      await poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
        'Replace GIE AGSI+ API key',
      );
      expect(await dialog.locator('[data-provider="alsi"]').textContent()).toContain('Uses the GIE AGSI+ key');

      // A refusal that repeats the key shows it masked, and the editor stays open.
      await page.route(
        '**/invoke/save_data_credential',
        (route) =>
          route.fulfill({ status: 400, contentType: 'text/plain', body: 'Refused agsi-echoed-key (agsi-echoed-key).' }),
        { times: 1 },
      );
      await row.getByRole('button', { name: 'Replace GIE AGSI+ API key' }).click();
      await row.getByRole('textbox', { name: 'GIE AGSI+ API key', exact: true }).fill('agsi-echoed-key');
      await row.getByRole('button', { name: 'Save key' }).click();
      await poll(() => row.getByRole('alert').textContent()).toBe('Could not save the credential. Refused ••• (•••).');

      await row.getByRole('textbox', { name: 'GIE AGSI+ API key', exact: true }).fill('agsi-second-key');
      await row.getByRole('button', { name: 'Save key' }).click();
      await poll(() => commands.filter((command) => command.startsWith('save_data_credential')).length).toBe(3);
      await poll(() => row.getByRole('textbox', { name: 'GIE AGSI+ API key', exact: true }).count()).toBe(0);

      await row.getByRole('button', { name: 'Remove GIE AGSI+ API key' }).click();
      expect(await row.textContent()).toContain(
        'Remove the saved GIE AGSI+ API key? Ampora also removes any older keyring copy.',
      );
      await row.getByRole('button', { name: 'Remove key' }).click();
      await poll(() => dialog.getByRole('status').textContent()).toBe('GIE AGSI+ key removed.');
      await poll(() => row.textContent()).toContain('No key configured');
      await poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
        'Add GIE AGSI+ API key',
      );
      expect(await program.invoke('read_data_credentials').then((reply) => reply.text)).toContain(
        '{"provider":"agsi","saved":false',
      );
    } finally {
      clearKeyring();
    }
  });

  it('combines a key of the older single-item layout into the shared item, then unlocks and clears the session', async () => {
    clearKeyring();
    // A key saved by an earlier version, outside the program; the value on standard input.
    spawnSync(
      'secret-tool',
      ['store', '--label=legacy', 'service', 'com.tarnell.ampora.api-keys', 'account', 'FINGRID_API_KEY'],
      { input: 'fingrid-legacy-key' },
    );
    try {
      const program = await session.start();
      const { dialog } = await openSettings(program);
      await section(dialog, 'API keys');
      const block = dialog.getByRole('region', { name: 'Keyring access' });
      await poll(() => block.textContent()).toContain(
        'One saved credential uses a separate keyring item. Ampora copies each key into the shared item the first time you use it. Choose Combine saved keys to copy them all now.',
      );
      expect(await dialog.locator('[data-provider="fingrid"]').textContent()).toContain('Saved key');
      await block.getByRole('button', { name: 'Combine saved keys' }).click();
      await poll(() => dialog.getByRole('status').textContent()).toBe('Saved keys now share one keyring item.');
      await poll(() => block.getByRole('button', { name: 'Combine saved keys' }).count()).toBe(0);
      await block.getByRole('button', { name: 'Unlock saved keys' }).click();
      await poll(() => dialog.getByRole('status').textContent()).toBe('Unlocked the shared keys for this session.');
      await block.getByRole('button', { name: 'Clear session keys' }).click();
      await poll(() => dialog.getByRole('status').textContent()).toBe('Cleared keys from this session.');
      expect(await block.getByRole('alert').count()).toBe(0);
    } finally {
      spawnSync('secret-tool', ['clear', 'service', 'com.tarnell.ampora.api-keys', 'account', 'FINGRID_API_KEY']);
      clearKeyring();
    }
  });

  it('names a saved provider key as the program’s authentication', async () => {
    clearKeyring();
    try {
      const program = await session.start();
      expect(
        (await program.invoke('save_data_credential', { provider: 'anthropic', value: 'anthropic-saved-key' })).status,
      ).toBe(200);
      const { dialog } = await openSettings(program);
      await section(dialog, 'Agent');
      await poll(() => dialog.getByRole('region', { name: 'Claude Code' }).textContent()).toContain(
        'AuthenticationSaved API key',
      );
      await poll(() => dialog.getByRole('region', { name: 'Codex' }).textContent()).toContain(
        'AuthenticationCLI unavailable',
      );
    } finally {
      clearKeyring();
    }
  });

  it('says so when the keyring is locked and a save fails with the keyring’s sentence', async () => {
    clearKeyring();
    const program = await session.start();
    const { dialog } = await openSettings(program);
    await section(dialog, 'API keys');
    const row = dialog.locator('[data-provider="fingrid"]');
    await poll(() => row.textContent()).toContain('No key configured');
    lockKeyring();
    try {
      await dialog.getByRole('button', { name: 'Check key status' }).click();
      await poll(() => dialog.getByRole('status').textContent()).toBe(
        'Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.',
      );
      expect(await row.textContent()).toContain('Saved key status unavailable');
      await row.getByRole('button', { name: 'Add Fingrid API key' }).click();
      await row.getByRole('textbox', { name: 'Fingrid API key', exact: true }).fill('fingrid-locked-key');
      await row.getByRole('button', { name: 'Save key' }).click();
      await poll(() => row.getByRole('alert').textContent()).toBe(
        'Could not save the credential. Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.',
      );
    } finally {
      unlockKeyring();
      clearKeyring();
    }
  });

  it('checks the latest prices from the live-price fake with a key saved here', async () => {
    clearKeyring();
    const day = new Date().toISOString().slice(0, 10);
    const fake = await startLiveSources(day);
    try {
      const program = await session.start(undefined, undefined, fake.environment);
      const { dialog } = await openSettings(program);
      await section(dialog, 'API keys');
      const row = dialog.locator('[data-provider="zenthal"]');
      await poll(() => row.textContent()).toContain('No key configured');
      await row.getByRole('button', { name: 'Check latest prices' }).click();
      await poll(() => row.getByRole('alert').textContent()).toBe(
        'Add a zenthal key in Settings → API keys, or set ZENTHAL_API_KEY at launch.',
      );

      await row.getByRole('button', { name: 'Add Zenthal API key' }).click();
      await row.getByRole('textbox', { name: 'Zenthal API key', exact: true }).fill('zenthal-key-1');
      await row.getByRole('button', { name: 'Save key' }).click();
      await poll(() => dialog.getByRole('status').textContent()).toBe('Zenthal key saved.');
      await row.getByRole('button', { name: 'Check latest prices' }).click();
      await poll(() => row.textContent()).toMatch(
        new RegExp(`Source day ${day} · \\d of \\d zones report a daily average\\.`),
      );
      await row.getByText('Show daily average prices').click();
      const table = row.getByRole('table', { name: 'Latest zone prices' });
      expect(await table.getByRole('columnheader').allTextContents()).toEqual(['Zone', 'Provider average · EUR/MWh']);
      expect(await table.getByRole('row', { name: /NO5/ }).textContent()).toBe('NO541.2');
      expect(await table.getByRole('row', { name: /IT-Sardinia/ }).textContent()).toBe('IT-SardiniaMissing');
      expect(await row.textContent()).toContain('Data via Zenthal (CC BY 4.0), from ENTSO-E. Retrieved ');
    } finally {
      fake.stop();
      clearKeyring();
    }
  });
});
