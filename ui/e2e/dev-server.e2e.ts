// End-to-end: `npm run dev`'s server in front of the built program. The page it serves from the sources
// opens the program's workspace through /invoke and its event socket through /events, while a request
// from another site through the same server is still refused by the program.
import { resolve } from 'node:path';
import { createServer, type ViteDevServer } from 'vite';
import { afterEach, describe, expect, it } from 'vitest';
import { devProgramAt } from '../dev-program';
import { testSession } from './harness';

const session = testSession();
let server: ViteDevServer | undefined;

afterEach(async () => {
  await server?.close();
  server = undefined;
});

async function serveAgainst(address: string): Promise<string> {
  process.env.AMPORA_DEV_URL = address;
  try {
    server = await createServer({
      configFile: resolve(import.meta.dirname, '..', 'vite.config.ts'),
      logLevel: 'silent',
      server: { port: 0, strictPort: false },
    });
  } finally {
    delete process.env.AMPORA_DEV_URL;
  }
  await server.listen();
  const listening = server.httpServer!.address();
  if (typeof listening !== 'object' || !listening) throw new Error('The page server has no port.');
  return `http://127.0.0.1:${listening.port}`;
}

describe('the page served by npm run dev', () => {
  it('talks to the running program through the dev server', async () => {
    const program = await session.start();
    const page = await session.browser().newPage();
    const problems: string[] = [];
    page.on('pageerror', (error) => problems.push(error.message));
    const origin = await serveAgainst(program.address);
    await page.goto(`${origin}/#token=${program.token}`);
    // The program's own workspace (not the built-in example) means /invoke reached it.
    await expect
      .poll(() => page.locator('.workspace-build').textContent(), { timeout: 30_000 })
      .toBe('Local workspace');
    const opened = await page.evaluate(
      (token) =>
        new Promise<boolean>((done) => {
          const socket = new WebSocket(
            `ws://${location.host}/events?${new URLSearchParams({ token, window: 'main', page: 'dev-server-test' })}`,
          );
          socket.onopen = () => {
            socket.close();
            done(true);
          };
          socket.onerror = () => done(false);
        }),
      program.token,
    );
    expect(opened).toBe(true);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('passes another site’s request on as it came, so the program refuses it', async () => {
    const program = await session.start();
    const origin = await serveAgainst(program.address);
    const reply = await fetch(`${origin}/invoke/energy_workspace`, {
      method: 'POST',
      headers: {
        Authorization: `Bearer ${program.token}`,
        'Content-Type': 'application/json',
        Origin: 'http://foreign.example',
      },
      body: '{}',
    });
    expect(reply.status).toBe(403);
    expect(await reply.text()).toBe('Requests from other sites are refused.');
  });

  it('says what to give when the program’s address is missing or incomplete', () => {
    const cases: [string | undefined, RegExp][] = [
      [undefined, /^AMPORA_DEV_URL is not set\./],
      ['not an address', /^AMPORA_DEV_URL is not an address/],
      ['https://example.org:443/#token=x', /^AMPORA_DEV_URL must be the program's loopback address/],
      ['http://127.0.0.1:17458/', /^AMPORA_DEV_URL has no token/],
    ];
    for (const [address, sentence] of cases) expect(devProgramAt(address)).toMatch(sentence);
    expect(devProgramAt(`http://127.0.0.1:17458/#token=${'a'.repeat(43)}`)).toEqual({
      origin: 'http://127.0.0.1:17458',
      host: '127.0.0.1:17458',
      token: 'a'.repeat(43),
    });
  });
});
