// The keyring block of the API keys section: the provider keys live in the Secret Service, in one
// shared item or in older items of their own; these buttons combine, unlock and clear them.
import { useState } from 'react';
import { invoke } from '../bridge/bridge';
import { legacyText, type CredentialRow } from './credentials';
import { SettingsAlert } from './SettingsAlert';

type Action = { command: string; verb: string; busy: string; label: string; done: string };

const combine: Action = {
  command: 'group_data_credentials',
  verb: 'group',
  busy: 'Combining keys…',
  label: 'Combine saved keys',
  done: 'Saved keys now share one keyring item.',
};
const unlock: Action = {
  command: 'unlock_data_credentials',
  verb: 'unlock',
  busy: 'Unlocking keys…',
  label: 'Unlock saved keys',
  done: 'Unlocked the shared keys for this session.',
};
const forget: Action = {
  command: 'forget_session_credentials',
  verb: 'clear',
  busy: 'Clear session keys',
  label: 'Clear session keys',
  done: 'Cleared keys from this session.',
};

// A failure's text: "Could not <verb> the saved keys. " and the back end's words, or the general hint.
export function keyringFailure(verb: string, failure: unknown): string {
  const words =
    typeof failure === 'string' && failure
      ? failure
      : failure instanceof Error && failure.message
        ? failure.message
        : 'Check keyring access and try again.';
  return `Could not ${verb} the saved keys. ${words}`;
}

type Props = { rows: readonly CredentialRow[]; onMessage: (message: string) => void; onChanged: () => Promise<void> };

export function KeyringAccess({ rows, onMessage, onChanged }: Props) {
  const [running, setRunning] = useState<Action | null>(null);
  const [error, setError] = useState('');
  const legacy = rows.filter((row) => row.storage === 'legacy').length;
  const shared = rows.some((row) => row.storage === 'shared');

  const start = async (action: Action) => {
    setRunning(action);
    setError('');
    try {
      await invoke(action.command);
      onMessage(action.done);
      if (action === combine) await onChanged();
    } catch (failure) {
      setError(keyringFailure(action.verb, failure));
    } finally {
      setRunning(null);
    }
  };

  const button = (action: Action) => (
    <button type="button" className="bar-button" disabled={running !== null} onClick={() => void start(action)}>
      {running === action ? action.busy : action.label}
    </button>
  );

  return (
    <section className="settings-block" aria-label="Keyring access">
      <h4 className="settings-block-title">Keyring access</h4>
      {legacy > 0 ? (
        <p className="settings-row-help">
          {legacyText(legacy)} Ampora copies each key into the shared item the first time you use it. Choose{' '}
          <strong>Combine saved keys</strong> to copy them all now.
        </p>
      ) : null}
      <p className="settings-row-help">
        Unlocking loads all keys in the shared item for up to eight hours while the app is open and the keyring is
        unlocked.
      </p>
      {legacy > 0 || shared ? (
        <span className="settings-actions">
          {legacy > 0 ? button(combine) : null}
          {shared ? button(unlock) : null}
          {button(forget)}
        </span>
      ) : null}
      <SettingsAlert text={error} />
    </section>
  );
}
