// What the person (or the app root) can ask of the snapshot controller.
export type SnapshotAction =
  | { kind: 'latest'; automatic?: boolean }
  | { kind: 'boardDay'; date?: string }
  | { kind: 'open'; id: string }
  | { kind: 'request'; date: string }
  | { kind: 'requestSelected'; dates: string[] }
  | { kind: 'refreshSelected'; ids: string[] }
  | { kind: 'refreshSource'; date: string; source: string; id?: string }
  | { kind: 'deleteSelected'; ids: string[]; confirmed: boolean }
  | { kind: 'archive' | 'restore'; id: string }
  | { kind: 'archiveSelected' | 'restoreSelected'; ids: string[] };

// The capture a reply is for: a UTC day, or null for the latest feeds.
export type CaptureKey = string | null;

export type CaptureProgress = { completed: number; total: number };

export type PendingCapture = { source: string; progress?: CaptureProgress };

// Whether the saved-capture list has arrived: until its first reply nothing is known of what is stored.
export type ListState = 'loading' | 'listed' | 'failed';

export type ControllerState = {
  entries: import('../catalogue-rows').SnapshotEntry[];
  listing: ListState;
  pending: boolean;
  error: string;
  notice: string;
  progress: string;
  series: string;
  capture: { started: number; latest: boolean } | null;
};

export const idleState: ControllerState = {
  entries: [],
  listing: 'listed',
  pending: false,
  error: '',
  notice: '',
  progress: '',
  series: '',
  capture: null,
};
