// Every window event the page fires and every back-end event it listens to.

export const windowEvents = {
  chatUpdated: 'quillon-chat-updated', // library client, turn runner: chat sessions changed
  chatDraftUpdated: 'quillon-chat-draft-updated', // chat composer: a draft changed
  panelPreferences: 'quillon-panel-preferences', // pane preferences were written
  profileItemsUpdated: 'quillon-profile-items-updated', // local records changed
  screenshotsChanged: 'quillon-screenshots-changed', // custom, detail: screenshot id
  sheetLoader: 'quillon-sheet-loader', // panel page: quillonLoadSheet is ready
  agentSettings: 'ampora-agent-settings', // open the settings dialog on its Agent section
  chatRules: 'ampora-chat-rules', // a chat's stored approval rules changed
  visualizationReady: 'ampora-visualization-ready', // custom, detail: {sessionId, root, fileId}
} as const;

export const backEndEvents = {
  openSettings: 'ampora-open-settings',
  combinePanels: 'combine-panels',
  dockPopup: 'dock-popup',
  captureProgress: 'energy-capture-progress',
  snapshotsChanged: 'energy-snapshots-changed',
  infrastructureChanged: 'energy-infrastructure-changed',
  projectTurnStarted: 'project-turn-started',
} as const;

export function fire(name: string, detail?: unknown): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail }));
}
