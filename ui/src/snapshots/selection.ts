// What is selected on the snapshots screen and shown in the preview.
export type SnapshotSelection =
  | { kind: 'day'; date: string; archived?: boolean }
  | { kind: 'days'; dates: string[] }
  | { kind: 'snapshot'; id: string }
  | { kind: 'checked'; ids: string[] };

// Changes the selection; `keepFeedback` keeps the controller's notice and error on screen.
export type SelectFn = (selection: SnapshotSelection | null, keepFeedback?: boolean) => void;
