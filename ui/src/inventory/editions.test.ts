import { gzipSync } from 'node:zlib';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { editionAsset } from './edition-columns';
import { record } from './test-records';

vi.mock('virtual:infrastructure-editions', () => ({
  default: { main: '/assets/main.json', offshoreWind: '/assets/offshore.json', planning: '/assets/planning.gz' },
}));

// Each test starts with no edition fetched or read.
async function freshEditions() {
  vi.resetModules();
  return import('./editions');
}

const bodies: Record<string, () => Response> = {
  '/assets/main.json': () => new Response(editionAsset([record('jrc-hydro:H1')])),
  '/assets/planning.gz': () => new Response(gzipSync(editionAsset([record('repd:R1')]))),
};

describe('editions', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('reads an edition asked for ahead from that one request, the gzip-compressed one inflated', async () => {
    const asked = vi.fn((url: string) => Promise.resolve(bodies[url]()));
    vi.stubGlobal('fetch', asked);
    const { fetchEditionAhead, loadEdition } = await freshEditions();
    fetchEditionAhead('main');
    fetchEditionAhead('planning');
    fetchEditionAhead('main');
    expect(asked.mock.calls.map(([url]) => url)).toEqual(['/assets/main.json', '/assets/planning.gz']);
    expect((await loadEdition('main')).map((asset) => asset.id)).toEqual(['jrc-hydro:H1']);
    expect((await loadEdition('planning')).map((asset) => asset.id)).toEqual(['repd:R1']);
    // Read editions are not asked for again.
    fetchEditionAhead('main');
    await loadEdition('main');
    expect(asked).toHaveBeenCalledTimes(2);
  });

  it('reports a failed request ahead when the edition is read, and asks again on the next read', async () => {
    let failing = true;
    const asked = vi.fn((url: string) =>
      Promise.resolve(failing ? new Response('no', { status: 500 }) : bodies[url]()),
    );
    vi.stubGlobal('fetch', asked);
    const { editionReadFailure, fetchEditionAhead, loadEdition } = await freshEditions();
    fetchEditionAhead('main');
    await expect(loadEdition('main')).rejects.toThrow(editionReadFailure);
    expect(asked).toHaveBeenCalledTimes(1);
    failing = false;
    expect((await loadEdition('main')).map((asset) => asset.id)).toEqual(['jrc-hydro:H1']);
    expect(asked).toHaveBeenCalledTimes(2);
  });
});
