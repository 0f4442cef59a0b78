// The API keys section: each provider's key status, the key editor, the keyring block and the
// live-price check. Only one save or removal runs at a time, and the focus returns to the row's button.
import { useEffect, useRef, useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { ExternalLink } from '../energy/ExternalLink';
import { buildSettings } from '../energy/settings';
import {
  credentialName,
  findRow,
  isClientCredential,
  pairStatus,
  providerGroups,
  providerLabels,
  providerStatus,
  storeStatusLine,
  type Provider,
} from './credentials';
import { KeyEditor, type EditorMode } from './KeyEditor';
import { KeyringAccess } from './KeyringAccess';
import { LivePriceCheck } from './LivePriceCheck';
import { useCredentialRows } from './use-credential-rows';

type Editor = { provider: Provider; mode: EditorMode };

export function ApiKeysSection() {
  const { rows, failed: readFailed, reading, read } = useCredentialRows();
  const [message, setMessage] = useState('');
  const [editor, setEditor] = useState<Editor | null>(null);
  const [working, setWorking] = useState(false);
  const [focusTarget, setFocusTarget] = useState<{ provider: Provider } | null>(null);
  const busy = useRef(false);
  const buttons = useRef(new Map<Provider, HTMLButtonElement>());

  useEffect(() => {
    if (focusTarget) buttons.current.get(focusTarget.provider)?.focus();
  }, [focusTarget]);

  // One save or removal at a time; on success the editor closes, the status is read again and the
  // focus goes back to the row's button.
  const run = async (provider: Provider, action: 'saved' | 'removed', operation: () => Promise<unknown>) => {
    if (busy.current) return;
    busy.current = true;
    setWorking(true);
    try {
      await operation();
      setEditor(null);
      await read();
      setMessage(`${providerLabels[provider]}${isClientCredential(provider) ? '' : ' key'} ${action}.`);
      setFocusTarget({ provider });
    } finally {
      busy.current = false;
      setWorking(false);
    }
  };

  const close = (provider: Provider) => {
    setEditor(null);
    setFocusTarget({ provider });
  };

  if (!desktopMode) return <p className="settings-note">Open the desktop app to manage provider keys.</p>;

  const storeLine = storeStatusLine(rows);

  return (
    <>
      <div className="settings-heading-row">
        <h3 className="settings-section bar-label">Provider keys</h3>
        <button
          type="button"
          className="bar-button"
          disabled={reading || working || (rows === null && !readFailed)}
          onClick={() => void read()}
        >
          Check key status
        </button>
      </div>
      <p className="settings-note">Ampora uses a saved key first. It can also use a key from the launch environment.</p>
      {rows ? <KeyringAccess rows={rows} onMessage={setMessage} onChanged={read} /> : null}
      <div className="settings-status-lines" role="status">
        {rows === null && !readFailed ? <p>Reading key status…</p> : null}
        {storeLine ? <p>{storeLine}</p> : null}
        {readFailed ? <p>Could not read the key status. Check the desktop credential store.</p> : null}
        {message ? <p>{message}</p> : null}
      </div>
      {providerGroups.map((group) => (
        <section key={group.title} className="settings-block" aria-label={group.title}>
          <h4 className="settings-block-title">{group.title}</h4>
          {group.title === 'Netztransparenz' && rows ? (
            <p className="settings-row-help">
              {pairStatus(rows)}{' '}
              <ExternalLink href={`${buildSettings.netzPortalUrl}/my-clients`} label="Manage API clients" />
            </p>
          ) : null}
          {group.providers.map((provider) => {
            const row = findRow(rows, provider);
            const name = credentialName(provider);
            const client = isClientCredential(provider);
            const verb = row?.saved ? 'Replace' : 'Add';
            return (
              <div key={provider} className="key-row" data-provider={provider}>
                <div className="settings-row">
                  <div className="settings-row-text">
                    <span className="settings-row-heading">{providerLabels[provider]}</span>
                    <span className="settings-row-help">
                      {rows ? providerStatus(rows, provider) : readFailed ? 'Status unavailable' : ''}
                    </span>
                  </div>
                  <span className="settings-actions">
                    <button
                      ref={(element) => {
                        if (element) buttons.current.set(provider, element);
                        else buttons.current.delete(provider);
                      }}
                      type="button"
                      className="bar-button"
                      aria-label={`${verb} ${name}`}
                      disabled={working}
                      onClick={() => setEditor({ provider, mode: 'save' })}
                    >
                      {client ? verb : `${verb} key`}
                    </button>
                    {row?.saved ? (
                      <button
                        type="button"
                        className="bar-button"
                        aria-label={`Remove ${name}`}
                        disabled={working}
                        onClick={() => setEditor({ provider, mode: 'remove' })}
                      >
                        Remove
                      </button>
                    ) : null}
                  </span>
                </div>
                {editor?.provider === provider ? (
                  <KeyEditor
                    key={editor.mode}
                    provider={provider}
                    mode={editor.mode}
                    shared={row?.storage === 'shared'}
                    working={working}
                    onCancel={() => close(provider)}
                    onSave={(value) =>
                      run(provider, 'saved', () => invoke('save_data_credential', { provider, value }))
                    }
                    onRemove={() => run(provider, 'removed', () => invoke('remove_data_credential', { provider }))}
                  />
                ) : null}
                {provider === 'zenthal' ? <LivePriceCheck /> : null}
              </div>
            );
          })}
        </section>
      ))}
    </>
  );
}
