import { describe, expect, it } from 'vitest';
import { parseSnapshotList } from './catalogue-rows';

// A row as the back end writes it: absent days are null, not left out.
const row = {
  id: 'disk-item-energy-capture-day-2026-12-15-2026-12-16T06-00-00.000000000Z',
  capturedAt: '2026-12-16T06:00:00.000000000Z',
  requestedDate: '2026-12-15',
  boardDay: null,
  archived: false,
  bundled: false,
  coverage: 'none',
  feeds: [{ attempted: false, reportedDate: null, reportedCoverage: 'none', outcome: 'noData', key: 'storage', status: 'none', detail: 'No readings saved.' }],
};

describe('the catalogue rows', () => {
  it('accept a capture without a board, as the back end writes it', () => {
    expect(parseSnapshotList('list_energy_snapshots', [row])[0].boardDay).toBeNull();
    expect(parseSnapshotList('list_energy_snapshots', [{ ...row, requestedDate: null, boardDay: '2026-12-16' }])[0].boardDay).toBe('2026-12-16');
  });

  it('refuse a malformed row with the check message', () => {
    expect(() => parseSnapshotList('list_energy_snapshots', [{ ...row, boardDay: 16 }])).toThrow(/^The reply of list_energy_snapshots is not valid \(0\.boardDay: /);
  });
});
