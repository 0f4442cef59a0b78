// The provider keys' status rows as the settings sections read them: null before the first answer,
// `failed` when the last read failed or its reply did not pass the check.
import { useCallback, useEffect, useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { checkReply } from '../lib/replies';
import { credentialRows, type CredentialRow } from './credentials';

export function useCredentialRows() {
  const [rows, setRows] = useState<CredentialRow[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [reading, setReading] = useState(false);

  const read = useCallback(async () => {
    setReading(true);
    try {
      setRows(checkReply('read_data_credentials', credentialRows, await invoke('read_data_credentials')));
      setFailed(false);
    } catch {
      setFailed(true);
    } finally {
      setReading(false);
    }
  }, []);

  useEffect(() => {
    if (desktopMode) void read();
  }, [read]);

  return { rows, failed, reading, read };
}
