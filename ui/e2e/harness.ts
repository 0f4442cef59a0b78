// Starting the real program headless with a throwaway data folder, and Debian's Chromium for the page.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';

export const buildDir = resolve(process.env.AMPORA_BUILD_DIR ?? join(import.meta.dirname, '..', '..', 'build'));
export const distDir = resolve(import.meta.dirname, '..', 'dist');

export type Program = {
  address: string;
  origin: string;
  token: string;
  home: string;
  dataDir: string;
  startedAt: number;
  process: ChildProcessWithoutNullStreams;
  emit: (line: string) => void;
  invoke: (command: string, args?: unknown) => Promise<{ status: number; text: string }>;
  stop: () => Promise<void>;
};

// Extra environment for the program, such as the addresses of loopback fakes.
export type Environment = Record<string, string>;

// The program, or the test host that adds event emission ("tests/ampora_page_host").
// A home given (one an earlier start left, with its data and cache) is the caller's: stopping keeps it.
export async function startProgram(
  binary = join(buildDir, 'ampora'),
  prepare?: (home: string) => void,
  environment: Environment = {},
  given?: string,
): Promise<Program> {
  const home = given ?? realpathSync(mkdtempSync(join(tmpdir(), 'ampora-page-')));
  const dataHome = join(home, '.local', 'share');
  prepare?.(home);
  const startedAt = performance.now();
  const child = spawn(binary, [], {
    env: {
      PATH: process.env.PATH ?? '/usr/bin:/bin',
      HOME: home,
      XDG_DATA_HOME: dataHome,
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR ?? home,
      DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS ?? '',
      AMPORA_HEADLESS: '1',
      AMPORA_PORT: '0',
      ...environment,
    },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  const address = await new Promise<string>((resolveLine, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`The program printed no address within 20 s. ${errors}`)), 20_000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /^Ampora is running at (http:\/\/127\.0\.0\.1:\d+\/#token=[A-Za-z0-9_-]{43})$/m.exec(out);
      if (match) {
        clearTimeout(timer);
        resolveLine(match[1]);
      }
    });
    child.on('exit', (code) =>
      reject(new Error(`The program ended with ${code} before printing its address. ${errors}`)),
    );
  });
  const url = new URL(address);
  const token = url.hash.slice('#token='.length);
  return {
    address,
    origin: url.origin,
    token,
    home,
    dataDir: join(dataHome, 'com.tarnell.ampora'),
    startedAt,
    process: child,
    emit: (line) => child.stdin.write(`${line}\n`),
    invoke: async (command, args = {}) => {
      const response = await fetch(`${url.origin}/invoke/${command}`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(args),
      });
      return { status: response.status, text: await response.text() };
    },
    stop: async () => {
      // A program that ended on a signal has no exit code but will not exit again.
      if (child.exitCode === null && child.signalCode === null) {
        const ended = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await ended;
      }
      if (!given) rmSync(home, { recursive: true, force: true });
    },
  };
}

// Chromium as installed by scripts/setup, with the switches that keep it off the network.
const browserArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function launchBrowser(executablePath = process.env.AMPORA_CHROMIUM ?? '/usr/bin/chromium'): Promise<Browser> {
  return chromium.launch({ executablePath, args: browserArgs });
}

// A port nothing listens on now, for a program started more than once at the same address: a page's
// storage belongs to its address, as the window's belongs to its own.
export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() =>
        typeof address === 'object' && address ? resolvePort(address.port) : reject(new Error('No free port.')),
      );
    });
  });
}

// The same Chromium on a profile folder of its own, which keeps the pages' storage after it is closed,
// as the program's window keeps its web storage from one start to the next.
export function launchProfile(
  profile: string,
  viewport: { width: number; height: number },
  executablePath = process.env.AMPORA_CHROMIUM ?? '/usr/bin/chromium',
): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profile, { executablePath, args: browserArgs, viewport });
}

// One test file's Chromium, shared by its tests, and its programs, each stopped after its test.
export function testSession(): {
  browser: () => Browser;
  start: (binary?: string, prepare?: (home: string) => void, environment?: Environment) => Promise<Program>;
} {
  let browser: Browser | undefined;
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
  return {
    browser: () => browser!,
    start: async (binary, prepare, environment) => {
      const program = await startProgram(binary, prepare, environment);
      running.push(program);
      return program;
    },
  };
}

// An energy workspace reply for tests whose views only need the library's project open: the smallest
// snapshot the page's energy schema accepts (one country, no readings).
export function stubWorkspaceReply(projectId: string): string {
  const snapshot = {
    capturedAt: '2026-12-02T17:00:00Z',
    countries: [{ code: 'AT', name: 'Austria', region: 'Central-West', metrics: [], notes: [] }],
    sources: [],
  };
  return JSON.stringify({ projectId, captureId: '', countryItems: {}, snapshot });
}

// Turns one data source on or off in the device settings, as the Settings switch does.
export async function setSource(program: Program, name: string, on: boolean): Promise<void> {
  const current = JSON.parse((await program.invoke('read_device_settings')).text) as { enabledSources?: object };
  const reply = await program.invoke('save_device_setting', {
    key: 'enabledSources',
    value: { ...(current.enabledSources ?? {}), [name]: on },
    expected: current.enabledSources ?? null,
  });
  expect(reply.status, reply.text).toBe(200);
}
