// One Chromium for a page benchmark and one program per library size, each measured in turn.
import type { Browser } from 'playwright-core';
import { launchBrowser, startProgram, type Program } from '../../ui/e2e/harness';

export async function measureLibraries<R>(
  counts: readonly number[],
  libraryWith: (count: number) => (home: string) => void,
  measure: (browser: Browser, program: Program) => Promise<R>,
): Promise<Record<number, R>> {
  const browser = await launchBrowser();
  const results: Record<number, R> = {};
  try {
    for (const count of counts) {
      const program = await startProgram(undefined, libraryWith(count));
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
