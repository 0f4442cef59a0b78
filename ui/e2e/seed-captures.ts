// Captures stored in the program's library folder by the catalogue's own writer before it starts, and
// the days and times the tests write them with.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { expect } from 'vitest';
import { buildDir, type Program } from './harness';

export function seedCaptures(captures: object[]): (home: string) => void {
  return (home) => {
    const files = captures.map((value, index) => {
      const path = join(home, `capture-${index}.json`);
      writeFileSync(path, JSON.stringify(value));
      return path;
    });
    const library = join(home, '.local', 'share', 'com.tarnell.ampora', 'Library');
    mkdirSync(library, { recursive: true });
    execFileSync(join(buildDir, 'tests', 'ampora_capture_seeder'), [library, ...files]);
  };
}

const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

export const dayMs = 86_400_000;
export const isoDay = (time: number) => new Date(time).toISOString().slice(0, 10);
// A capture time as the back end writes it, with nanoseconds.
export const stamp = (time: number) => new Date(time).toISOString().replace(/\.(\d{3})Z$/, '.$1000000Z');
// A day as the page prints it: "1 Dec 2026".
export const dayLabel = (day: string) => `${Number(day.slice(8))} ${months[Number(day.slice(5, 7)) - 1]} ${day.slice(0, 4)}`;

// The time a test file starts and its UTC day.
export const now = Date.now();
export const today = Date.parse(isoDay(now));

// The program's page in a desktop-sized window, once `ready` shows, with no page errors on the way.
export async function openPage(browser: Browser, program: Program, ready: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(program.address);
  await page.locator(ready).waitFor();
  expect(problems).toEqual([]);
  return page;
}
