// The editor of one provider key: a password field to add or replace it, or the question before
// removing it. The typed value stays in the field: it is read once to send the save command, never
// kept elsewhere, masked out of any failure, and the field is emptied when the editor closes.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import {
  checkedKey,
  credentialFailure,
  credentialName,
  isClientCredential,
  keyRule,
  type Provider,
} from './credentials';
import { SettingsAlert } from './SettingsAlert';

export type EditorMode = 'save' | 'remove';

type Props = {
  provider: Provider;
  mode: EditorMode;
  // Stored in the shared item: the removal also removes an older keyring copy.
  shared: boolean;
  working: boolean;
  onCancel: () => void;
  // Resolves when done; a rejection is shown here.
  onSave: (value: string) => Promise<void>;
  onRemove: () => Promise<void>;
};

export function KeyEditor({ provider, mode, shared, working, onCancel, onSave, onRemove }: Props) {
  const field = useRef<HTMLInputElement>(null);
  const [error, setError] = useState('');
  const name = credentialName(provider);
  const client = isClientCredential(provider);

  useEffect(() => {
    const input = field.current;
    return () => {
      if (input) input.value = '';
    };
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (working) return;
    setError('');
    if (mode === 'remove') {
      try {
        await onRemove();
      } catch (failure) {
        setError(credentialFailure('remove', failure, ''));
      }
      return;
    }
    const typed = field.current?.value ?? '';
    const key = checkedKey(typed);
    if (key === null) {
      setError(keyRule);
      return;
    }
    try {
      await onSave(key);
    } catch (failure) {
      setError(credentialFailure('save', failure, typed));
    }
  };

  return (
    <form className="key-editor" noValidate onSubmit={(event) => void submit(event)}>
      {mode === 'save' ? (
        <input
          ref={field}
          className="settings-input"
          type="password"
          aria-label={name}
          maxLength={4096}
          autoComplete="new-password"
          spellCheck={false}
          required
          autoFocus
        />
      ) : (
        <p className="settings-note">
          Remove the saved {name}?{shared ? ' Ampora also removes any older keyring copy.' : ''}
        </p>
      )}
      <span className="settings-actions">
        <button type="button" className="bar-button" disabled={working} onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="bar-button" disabled={working}>
          {working
            ? 'Working…'
            : mode === 'save'
              ? client
                ? 'Save credential'
                : 'Save key'
              : client
                ? 'Remove credential'
                : 'Remove key'}
        </button>
      </span>
      <SettingsAlert text={error} />
    </form>
  );
}
