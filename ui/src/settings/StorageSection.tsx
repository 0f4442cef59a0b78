// The Storage section: where the program keeps its data on disk, and a button that opens each folder
// that exists in the file manager.
import { useCallback, useEffect, useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { errorText } from '../lib/errors';
import { checkReply } from '../lib/replies';
import { folderLabels, workspaceFolders, type WorkspaceFolder } from './folders';
import { SettingsAlert } from './SettingsAlert';

export function StorageSection({ projectId }: { projectId: string | null }) {
  const [folders, setFolders] = useState<WorkspaceFolder[] | null>(null);
  const [reading, setReading] = useState(false);
  const [opening, setOpening] = useState(false);
  const [error, setError] = useState('');

  const read = useCallback(async () => {
    setReading(true);
    setError('');
    try {
      setFolders(
        checkReply(
          'inspect_workspace_folders',
          workspaceFolders,
          await invoke('inspect_workspace_folders', { projectId }),
        ),
      );
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setReading(false);
    }
  }, [projectId]);

  useEffect(() => {
    if (desktopMode) void read();
  }, [read]);

  const open = async (folder: WorkspaceFolder) => {
    setOpening(true);
    setError('');
    try {
      await invoke('open_workspace_folder', { id: folder.id, projectId });
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setOpening(false);
    }
  };

  return (
    <>
      <div className="settings-heading-row">
        <h3 className="settings-section bar-label">App folders</h3>
        {desktopMode ? (
          <button type="button" className="bar-button" disabled={reading} onClick={() => void read()}>
            Refresh folders
          </button>
        ) : null}
      </div>
      {!desktopMode ? <p className="settings-note">Open the desktop app to view local folders.</p> : null}
      {reading ? <p className="settings-note">Reading folder locations…</p> : null}
      {folders ? (
        <ul className="settings-list" aria-label="App folders">
          {folders.map((folder) => {
            const label = folderLabels[folder.id];
            return (
              <li key={folder.id} className="settings-row">
                <div className="settings-row-text">
                  <span className="settings-row-heading">{label}</span>
                  <code className="settings-path">{folder.path}</code>
                </div>
                {folder.exists ? (
                  <button
                    type="button"
                    className="bar-button"
                    aria-label={`Open ${label} folder`}
                    disabled={opening}
                    onClick={() => void open(folder)}
                  >
                    Open folder
                  </button>
                ) : (
                  <span className="settings-row-help">Not created</span>
                )}
              </li>
            );
          })}
        </ul>
      ) : null}
      <SettingsAlert text={error} />
    </>
  );
}
