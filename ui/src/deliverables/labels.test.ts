import { describe, expect, it } from 'vitest';
import { visualizationLabels } from './labels';

const turnA = '0f8fad5b-d9cb-469f-a165-70867728950e';
const turnB = '7C9E6679-7425-40DE-944B-E07FC1F90AE7';
const chart = (id: string) => ({ id, kind: 'deliverable', format: 'Visualization' });

describe('visualizationLabels', () => {
  it.each([
    [
      'same name in two turn folders, in path order',
      { a: `Deliverables/${turnB}/flows.d3.js`, b: `Deliverables/${turnA}/flows.d3.js` },
      { b: 'Agent output · flows.d3.js', a: 'Agent output 2 · flows.d3.js' },
    ],
    [
      'a unique name alone',
      { a: `Deliverables/${turnA}/flows.d3.js`, b: 'Deliverables/prices.d3.js' },
      { a: 'flows.d3.js', b: 'prices.d3.js' },
    ],
    [
      'top level and named folders',
      { a: 'Deliverables/x.d3.js', b: 'Deliverables/Team/Spring/x.d3.js', c: 'Other/x.d3.js' },
      { a: 'Deliverables · x.d3.js', b: 'Team / Spring · x.d3.js', c: 'Other · x.d3.js' },
    ],
  ])('%s', (_name, paths, expected) => {
    const labels = visualizationLabels(Object.keys(paths).map(chart), paths);
    expect(Object.fromEntries([...labels].map(([id, label]) => [id, label.label]))).toEqual(expected);
    for (const [id, label] of labels) expect(label.path).toBe(paths[id as keyof typeof paths]);
  });

  it('skips other formats and items without a path', () => {
    const items = [chart('a'), { id: 'b', kind: 'deliverable', format: 'Note' }, chart('c')];
    expect([...visualizationLabels(items, { a: 'Deliverables/a.d3.js', b: 'Deliverables/a.d3.js' }).keys()]).toEqual([
      'a',
    ]);
  });
});
