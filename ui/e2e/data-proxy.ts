// A loopback data proxy for the program (AMPORA_PROXY_BASE) that counts its requests: day-ahead price
// ranges of AT, 90 €/MWh on every market day up to `marketDay`; it refuses while `failing`.
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { marketDayHours } from '../src/readings/brussels';
import { dayMs, isoDay } from './saved-captures';

export type DataProxy = { base: string; seen: string[]; failing: boolean; close: () => Promise<void> };

export async function startDataProxy(marketDay: string): Promise<DataProxy> {
  const proxy = { seen: [] as string[], failing: false } as DataProxy;
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    proxy.seen.push(url.pathname + url.search);
    if (proxy.failing || url.pathname !== '/api/power/zone/AT') {
      response.writeHead(proxy.failing ? 500 : 404).end();
      return;
    }
    const dailyAverages = Array.from({ length: 90 }, (_, index) => isoDay(Date.parse(marketDay) - index * dayMs)).map(
      (date) => ({ date, avgPrice: 90, hours: marketDayHours(date) }),
    );
    response
      .writeHead(200, { 'Content-Type': 'application/json' })
      .end(JSON.stringify({ sample: false, zone: { code: 'AT' }, day: { date: marketDay }, dailyAverages }));
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  proxy.base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/api`;
  proxy.close = () => new Promise((done) => server.close(() => done()));
  return proxy;
}
