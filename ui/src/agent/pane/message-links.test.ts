import { describe, expect, it } from 'vitest';
import { linkTarget, repairSpacedLinks } from './message-links';

const deliverables = new Map([['Deliverables/t1/My chart.d3.js', 'disk-item-chart']]);

describe('message links', () => {
  it.each([
    ['Deliverables/t1/My%20chart.d3.js', true, { kind: 'deliverable', id: 'disk-item-chart' }],
    ['./Deliverables/t1/My%20chart.d3.js', true, { kind: 'deliverable', id: 'disk-item-chart' }],
    ['/lib/Morvane/Deliverables/t1/My%20chart.d3.js', true, { kind: 'deliverable', id: 'disk-item-chart' }],
    ['Deliverables/t1/My%20chart.d3.js', false, { kind: 'text' }],
    ['https://example.org/a', false, { kind: 'web', url: 'https://example.org/a' }],
    ['https://user:pw@example.org/a', true, { kind: 'text' }],
    ['http://example.org/a', true, { kind: 'text' }],
    ['javascript:alert(1)', true, { kind: 'text' }],
    ['%E0%A4%A', true, { kind: 'text' }],
  ])('%j (agent message: %s)', (target, agent, expected) => {
    expect(linkTarget(target, { agent, root: '/lib', deliverables })).toEqual(expected);
  });

  it('encodes spaces of link targets outside fenced code', () => {
    expect(repairSpacedLinks('See [chart](Deliverables/t1/My chart.d3.js ) and [x](a"b c)\n```\n[k](a b)\n```\n')).toBe(
      'See [chart](Deliverables/t1/My%20chart.d3.js) and [x](a"b c)\n```\n[k](a b)\n```\n',
    );
  });
});
