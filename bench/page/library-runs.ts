// One Chromium for a page benchmark and one program per library size, each measured in turn.
import type { Browser } from 'playwright-core';
import { launchBrowser, startProgram, type Program } from '../../ui/e2e/harness';

// The program and Chromium to run, when not the built ones as they are (a wrapper that pins each to a core).
export type Executables = { program?: string; chromium?: string };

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
