// The outside world of a capture for tests that start the real program: the loopback data proxy
// (tests/fakes/data_proxy, its own program) and the fake energy-provider companion (the script in
// tests/fakes, linked into a folder of its own and steered by files beside the link).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, realpathSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { afterEach } from 'vitest';
import { buildDir, type Environment } from './harness';

const fakesDir = resolve(import.meta.dirname, '..', '..', 'tests', 'fakes');

export type DataProxy = {
  environment: Environment;
  // Takes the latest feeds down (503) or brings them back; resolves once the fake has done it.
  set: (state: 'down' | 'up') => Promise<void>;
  stop: () => Promise<void>;
};

// The data proxy serving its fixtures for each day; `down` starts with the latest feeds failing.
export async function startDataProxy(days: string[], options: { down?: boolean } = {}): Promise<DataProxy> {
  const child = spawn(join(buildDir, 'tests', 'fake_data_proxy'), [...(options.down ? ['--down'] : []), ...days], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const lines = createInterface({ input: child.stdout });
  const waiting: ((line: string) => void)[] = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  const next = () =>
    new Promise<string>((done, fail) => {
      const timer = setTimeout(() => fail(new Error('The fake data proxy did not answer within 20 s.')), 20_000);
      waiting.push((line) => {
        clearTimeout(timer);
        done(line);
      });
    });
  const environment = JSON.parse(await next()) as Environment;
  return {
    environment,
    set: async (state) => {
      const told = next();
      child.stdin.write(`${state}\n`);
      if ((await told) !== state) throw new Error(`The fake data proxy did not go ${state}.`);
    },
    stop: async () => {
      if (child.exitCode !== null) return;
      const ended = new Promise((done) => child.once('exit', done));
      child.stdin.end();
      await ended;
    },
  };
}

export type Companion = {
  environment: Environment;
  // Writes the steering file "<program><suffix>" (".progress", ".hold", ".market-board.out", ".exit", ...).
  set: (suffix: string, content?: string) => void;
  clear: (suffix: string) => void;
  // Runs of the companion wait after their progress lines until release().
  hold: () => void;
  release: () => void;
  stop: () => void;
};

// The fake companion, held from the start.
export function fakeCompanion(): Companion {
  const folder = realpathSync(mkdtempSync(join(tmpdir(), 'ampora-companion-')));
  const program = join(folder, 'energy-provider');
  symlinkSync(join(fakesDir, 'energy_provider'), program);
  const set = (suffix: string, content = '') => writeFileSync(program + suffix, content);
  // Each hold waits for a file of its own, so an earlier release does not let it pass.
  let holds = 0;
  let released = '';
  const hold = () => {
    holds += 1;
    released = join(folder, `released-${holds}`);
    set('.hold', released);
  };
  hold();
  return {
    environment: { AMPORA_ENERGY_PROVIDER: program },
    set,
    clear: (suffix) => {
      if (existsSync(program + suffix)) unlinkSync(program + suffix);
    },
    hold,
    release: () => writeFileSync(released, ''),
    stop: () => rmSync(folder, { recursive: true, force: true }),
  };
}

// A data proxy and a companion for one test, ended after it.
export function captureFakes(): {
  start: (
    days: string[],
    options?: { down?: boolean },
  ) => Promise<{ proxy: DataProxy; companion: Companion; environment: Environment }>;
} {
  const started: { proxy: DataProxy; companion: Companion }[] = [];
  afterEach(async () => {
    for (const { proxy, companion } of started.splice(0)) {
      companion.release();
      await proxy.stop();
      companion.stop();
    }
  });
  return {
    start: async (days, options) => {
      const proxy = await startDataProxy(days, options);
      const companion = fakeCompanion();
      started.push({ proxy, companion });
      return { proxy, companion, environment: { ...proxy.environment, ...companion.environment } };
    },
  };
}
