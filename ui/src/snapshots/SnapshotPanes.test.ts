import { describe, expect, it } from 'vitest';
import { feedbackFor, type SnapshotControls } from './SnapshotPanes';

const controls = (capture: SnapshotControls['capture']): SnapshotControls => ({
  entries: [],
  listing: 'listed',
  pending: false,
  error: 'No readings for 1 Dec 2026.',
  notice: '1 request needs attention.',
  progress: '',
  capture,
  act: async () => true,
});
const said = { error: 'No readings for 1 Dec 2026.', notice: '1 request needs attention.', progress: '' };
const silent = { error: '', notice: '', progress: '' };

describe('where the snapshot feedback is said', () => {
  it.each([
    ['the capture strip shows it', { started: 1, latest: false }, true, silent, silent],
    ['a day is selected', null, true, silent, said],
    ['nothing is selected (the error bar has the error)', null, false, { ...said, error: '' }, silent],
  ])('once, when %s', (_, capture, selected, screen, preview) => {
    expect(feedbackFor(controls(capture), 'screen', selected)).toEqual(screen);
    expect(feedbackFor(controls(capture), 'preview', selected)).toEqual(preview);
  });
});
