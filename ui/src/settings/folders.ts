// The app folders the Storage section lists: the checked reply of inspect_workspace_folders and their labels.
import { z } from 'zod';

export const folderIds = [
  'library',
  'appData',
  'settings',
  'cache',
  'project',
  'snapshots',
  'deliverables',
  'sessions',
] as const;
export type FolderId = (typeof folderIds)[number];

// One folder as the back end lists it; fields the page does not read are kept as they came.
export const workspaceFolder = z.looseObject({ id: z.enum(folderIds), path: z.string(), exists: z.boolean() });
export const workspaceFolders = z.array(workspaceFolder);
export type WorkspaceFolder = z.output<typeof workspaceFolder>;

export const folderLabels: Record<FolderId, string> = {
  library: 'Library',
  appData: 'Application data',
  settings: 'Device settings',
  cache: 'Cache',
  project: 'Project',
  snapshots: 'Market snapshots',
  deliverables: 'Deliverables',
  sessions: 'Chat sessions',
};
