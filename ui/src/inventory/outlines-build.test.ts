import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Topology } from 'topojson-specification';
import { describe, expect, it } from 'vitest';
import { atlasCodes, buildOutlines } from './outlines-build';

const topology = JSON.parse(
  readFileSync(resolve(import.meta.dirname, '../../node_modules/world-atlas/countries-50m.json'), 'utf8'),
) as Topology;

describe('outlines build step', () => {
  const outlines = buildOutlines(topology);

  it('writes the 41 atlas icons and 66 land shapes, Kosovo and Northern Cyprus matched by name', () => {
    expect(Object.keys(outlines.icons)).toHaveLength(41);
    expect(outlines.land).toHaveLength(66);
    expect(outlines.icons.XK.path).toMatch(/^M/);
    expect(outlines.icons.XN.path).toMatch(/^M/);
    for (const code of atlasCodes) expect(outlines.icons[code].viewBox.split(' ')).toHaveLength(4);
  });

  it('frames icons in map units: Denmark sits north of Germany, Spain west of Italy, without the Canaries', () => {
    const box = (code: string) => outlines.icons[code].viewBox.split(' ').map(Number);
    const [, dkTop] = box('DK');
    const [, deTop] = box('DE');
    expect(dkTop).toBeLessThan(deTop);
    const [esLeft, , esWidth] = box('ES');
    const [itLeft] = box('IT');
    expect(esLeft + esWidth).toBeLessThan(itLeft + 40);
    // Spain's mainland with the Balearics is about 200 map units across; the Canaries would triple it.
    expect(esWidth).toBeLessThan(260);
  });
});
