// One Chromium for a page benchmark and one program per library size, each measured in turn.
import { chmodSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { buildDir, launchBrowser, startProgram, type Program } from '../../ui/e2e/harness';

// The program and Chromium to run, when not the built ones as they are (a wrapper that pins each to a core).
export type Executables = { program?: string; chromium?: string };

// The program and Chromium each on a core of its own, the last two of the machine unless
// AMPORA_BENCH_CORES names them ("2,3"); the wrappers that pin them are written into `scratch`.
export function pinned(scratch: string): Executables {
  const named = process.env.AMPORA_BENCH_CORES;
  const cores = named?.split(',').map((core) => core.trim()) ?? [
    String(availableParallelism() - 2),
    String(availableParallelism() - 1),
  ];
  if (cores.length !== 2 || cores.some((core) => !/^\d+$/.test(core)))
    throw new Error(`AMPORA_BENCH_CORES names two cores, the program's and Chromium's ("2,3"), not "${named}".`);
  const wrapper = (name: string, core: string, target: string) => {
    const path = join(scratch, name);
    writeFileSync(path, `#!/bin/sh\nexec taskset -c ${core} ${JSON.stringify(target)} "$@"\n`);
    chmodSync(path, 0o755);
    return path;
  };
  return {
    program: wrapper('program', cores[0], join(buildDir, 'ampora')),
    chromium: wrapper('chromium', cores[1], process.env.AMPORA_CHROMIUM ?? '/usr/bin/chromium'),
  };
}

export async function measureLibraries<R>(
  counts: readonly number[],
  libraryWith: (count: number) => (home: string) => void,
  measure: (browser: Browser, program: Program) => Promise<R>,
  executables: Executables = {},
): Promise<Record<number, R>> {
  const browser = await launchBrowser(executables.chromium);
  const results: Record<number, R> = {};
  try {
    for (const count of counts) {
      const program = await startProgram(executables.program, libraryWith(count));
      try {
        results[count] = await measure(browser, program);
      } finally {
        await program.stop();
      }
    }
  } finally {
    await browser.close();
  }
  return results;
}

export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
