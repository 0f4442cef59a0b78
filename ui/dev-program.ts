// The page's development loop (`npm run dev`): Vite serves the page from its sources with hot reload and
// hands its commands (/invoke) and its event socket (/events) to a headless Ampora that is already running,
// named by AMPORA_DEV_URL, the address that program printed. The program serves only its own Host and
// Origin, so requests from this server's page are presented as coming from the program's own page; any
// other Host or Origin reaches the program as it came, and the program refuses it.
import type { IncomingMessage } from 'node:http';
import type { Plugin, ProxyOptions } from 'vite';

export const devPort = 1458;

export type DevProgram = { origin: string; host: string; token: string };

const tokenPattern = /^[A-Za-z0-9_-]{43}$/;
const howToStart =
  'Start the program headless (AMPORA_HEADLESS=1 build/ampora) and give the address it prints, e.g. AMPORA_DEV_URL="http://127.0.0.1:17458/#token=…" npm run dev.';

// The program's origin, Host and token from the address it printed; a sentence saying what is wrong otherwise.
export function devProgramAt(address: string | undefined): DevProgram | string {
  if (!address) return `AMPORA_DEV_URL is not set. ${howToStart}`;
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return `AMPORA_DEV_URL is not an address: ${address}. ${howToStart}`;
  }
  if (url.protocol !== 'http:' || !['127.0.0.1', 'localhost'].includes(url.hostname) || !url.port)
    return `AMPORA_DEV_URL must be the program's loopback address with its port, not ${url.origin}. ${howToStart}`;
  const token = new URLSearchParams(url.hash.replace(/^#/, '')).get('token') ?? '';
  if (!tokenPattern.test(token))
    return `AMPORA_DEV_URL has no token: give the whole address the program printed, #token=… included. ${howToStart}`;
  return { origin: url.origin, host: url.host, token };
}

type OutgoingHead = { setHeader(name: string, value: string): unknown };

// Presents a request of this server's own page (its Host and Origin name the port it came in on) as the
// program's own page; leaves any other as it came.
export function presentAsProgramPage(program: DevProgram, outgoing: OutgoingHead, incoming: IncomingMessage): void {
  const ownHosts = ['127.0.0.1', 'localhost'].map((name) => `${name}:${incoming.socket.localPort}`);
  if (ownHosts.includes(incoming.headers.host ?? '')) outgoing.setHeader('host', program.host);
  const origin = incoming.headers.origin;
  if (origin !== undefined && ownHosts.some((host) => origin === `http://${host}`))
    outgoing.setHeader('origin', program.origin);
}

export function devProgram(): Plugin {
  let program: DevProgram | null = null;
  return {
    name: 'ampora-dev-program',
    apply: 'serve',
    config() {
      const found = devProgramAt(process.env.AMPORA_DEV_URL);
      if (typeof found === 'string') throw new Error(found);
      program = found;
      const proxy: ProxyOptions = {
        target: found.origin,
        ws: true,
        configure(server) {
          server.on('proxyReq', (outgoing, incoming) => presentAsProgramPage(found, outgoing, incoming));
          server.on('proxyReqWs', (outgoing, incoming) => presentAsProgramPage(found, outgoing, incoming));
        },
      };
      return { server: { host: '127.0.0.1', proxy: { '/invoke': proxy, '/events': proxy } } };
    },
    configureServer(server) {
      server.httpServer?.once('listening', () => {
        const address = server.httpServer?.address();
        const port = typeof address === 'object' && address ? address.port : devPort;
        server.config.logger.info(
          `\n  The page against ${program!.origin}: http://127.0.0.1:${port}/#token=${program!.token}\n`,
        );
      });
    },
  };
}
