import { describe, expect, it } from 'vitest';
import { deliverableTarget, deliverableType, takesDeliverable } from './deliverable-drop';

describe('deliverable drops', () => {
  it('are taken by every pane but the Deliverables list, and only with the deliverable type', () => {
    expect(takesDeliverable('chat', ['text/plain', deliverableType])).toBe(true);
    expect(takesDeliverable('deliverables', [deliverableType])).toBe(false);
    expect(takesDeliverable('item', ['application/x-quillon-records'])).toBe(false);
    expect(takesDeliverable(null, [deliverableType])).toBe(false);
  });

  it.each([
    ['a note goes to the Item Preview', { kind: 'deliverable', format: 'Note' }, 'chat', false, 'item'],
    [
      'a visualization goes to the Visualization pane',
      { kind: 'deliverable', format: 'Visualization' },
      'canvas',
      false,
      'visualization',
    ],
    ['an item that is no deliverable is ignored', { kind: 'source', format: 'PDF' }, 'chat', false, null],
    ['an unknown item is ignored', undefined, 'chat', false, null],
    [
      'a drop on the Deliverables list is ignored',
      { kind: 'deliverable', format: 'Note' },
      'deliverables',
      false,
      null,
    ],
    ['a drop while windows are busy is ignored', { kind: 'deliverable', format: 'Note' }, 'chat', true, null],
  ] as const)('%s', (_name, item, onto, busy, expected) => {
    expect(deliverableTarget(item, onto, busy)).toBe(expected);
  });
});
