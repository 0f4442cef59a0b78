// Every browser-storage key the page writes, with its owner. All begin "quillon." or "ampora.".

export const storageKeys = {
  // local storage
  panes: (scope: string) => `quillon.panes.v1.${scope}`, // pane preferences per workspace scope (workspace root)
  labelStyle: 'quillon.workspace.labelStyle', // display preferences (workspace root)
  projectTint: 'quillon.display.tint',
  debugIds: 'quillon.display.ids',
  layout: 'ampora.layout', // canvas view (workspace root)
  arrangement: 'ampora.arrangement', // pane arrangement (workspace root)
  openItems: (root: string, project: string) => `ampora.open-items.${JSON.stringify([root, project])}`, // last open chat of a capture
  deviceSettings: 'quillon.device-settings.v1', // device settings outside desktop mode
  region: 'ampora.region', // canvas region filter (energy views)
  boardZoom: 'ampora.board-zoom', // market board zoom (energy views)
  approvals: (root: string, project: string, session: string) =>
    `ampora.approvals.${JSON.stringify([root, project, session])}`, // a chat's approval rules
  workflow: (project: string, workflow: string, part: string) => `quillon.workflow.${project}.${workflow}.${part}`, // workflow texts of non-folder projects
  pdfPage: (item: string) => `quillon.pdf.page.${item}`, // last page shown in the PDF reader
  keptReplyTag: (command: string) => `ampora.kept-reply-tag.${command}`, // tag of a command's kept reply (command bridge)
  // session storage
  chatDraft: (id: string) => `quillon.chat.draft.${id}`, // composer drafts (agent views)
  newChatDraft: (project: string) => `quillon.chat.new-draft.${project}`,
  headlessToken: 'ampora.headless-token', // the loopback program's token for this tab (command bridge)
  // browser database and broadcast channel
  localRecords: 'quillon-local-records', // records of non-folder projects (version 1; items, files, sessions)
  profileItems: 'quillon-profile-items', // tells other windows that local records changed
  // Cache API
  keptReplies: 'ampora-kept-replies', // the body of each command's kept reply (command bridge)
} as const;

// Reads a local-storage value; an unreadable store counts as absent.
export function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

// Writes a local-storage value; a refused write is reported as false and otherwise ignored.
export function writeLocal(key: string, value: string): boolean {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}
