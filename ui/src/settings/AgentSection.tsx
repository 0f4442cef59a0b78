// The Agent section: the preferred program and model, whether new chats can start, and each
// program's CLI, account and authentication.
import { useCallback, useEffect, useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { checkReply } from '../lib/replies';
import { agentAfterChoice, type AgentChoice } from './agent-choice';
import {
  agentReadiness,
  authenticationText,
  claudeAccountReply,
  claudeAccountText,
  programNames,
  statusLine,
  useAgentReadiness,
  type AgentProvider,
} from './agent-readiness';
import { CliStatusRow } from './CliStatusRow';
import { CodexAccountForm } from './CodexAccountForm';
import { useDeviceSettings } from '../device-settings/device-settings';
import { useCredentialRows } from './use-credential-rows';
import { useSettingSave } from './use-setting-save';
import { SettingsAlert } from './SettingsAlert';
import { ModelMenu } from '../agent/composer/ModelMenu';

// The preferred agent's modes: "bash" belongs to one chat, never to the preference.
const preferenceModes = ['ask', 'auto', 'full'] as const;

export function AgentSection({ onManageKeys }: { onManageKeys: () => void }) {
  const { settings } = useDeviceSettings();
  const { error, save } = useSettingSave();
  const readiness = useAgentReadiness();
  const [check, setCheck] = useState(0);
  const { rows, failed, read } = useCredentialRows();

  // Bound to the model and approval menu: a choice saves the preferred agent, "bash" saves nothing.
  const choose = useCallback(
    (choice: AgentChoice) => {
      const next = agentAfterChoice(settings.agent, choice);
      if (next) void save('agent', next);
    },
    [settings.agent, save],
  );

  const checkConnections = () => {
    void agentReadiness.checkAgain();
    void read();
    setCheck((n) => n + 1);
  };

  const auth = (provider: AgentProvider) => (
    <div className="settings-status-row">
      <span>Authentication</span>
      <span>{authenticationText(rows, failed, provider, readiness?.[provider])}</span>
    </div>
  );

  return (
    <>
      <h3 className="settings-section bar-label">Preferred provider and model</h3>
      <ModelMenu
        provider={settings.agent.provider}
        model={settings.agent.model || null}
        onProgram={(provider) => choose({ kind: 'program', provider, model: null })}
        onModel={(model) => choose({ kind: 'model', model })}
        mode={settings.agent.access}
        onMode={(access) => choose({ kind: 'access', access })}
        modes={preferenceModes}
      />
      <SettingsAlert text={error} />
      {desktopMode && readiness ? (
        <p className="settings-note agent-status-line">{statusLine(settings.agent.provider, readiness)}</p>
      ) : null}
      <div className="settings-heading-row settings-section-next">
        <h3 className="settings-section bar-label">Provider connections</h3>
        {desktopMode ? (
          <button type="button" className="bar-button" onClick={checkConnections}>
            Check connections
          </button>
        ) : null}
      </div>
      {desktopMode ? (
        <>
          <section className="settings-block" aria-label={programNames.claude}>
            <h4 className="settings-block-title">{programNames.claude}</h4>
            <CliStatusRow label="CLI" provider="claude" check={check} hint="install" />
            <ClaudeAccountRow check={check} />
            {auth('claude')}
          </section>
          <section className="settings-block" aria-label={programNames.codex}>
            <h4 className="settings-block-title">{programNames.codex}</h4>
            <CliStatusRow label="CLI" provider="codex" check={check} hint="install" />
            {auth('codex')}
            <CodexAccountForm check={check} />
          </section>
        </>
      ) : (
        <div className="settings-row settings-hint">
          <span>Open the desktop app to check local provider connections.</span>
          <button type="button" className="bar-button" onClick={onManageKeys}>
            Manage API keys
          </button>
        </div>
      )}
    </>
  );
}

// Until the menu is joined here, the saved preference is shown as text.
function ClaudeAccountRow({ check }: { check: number }) {
  const [text, setText] = useState(desktopMode ? 'Checking' : 'Desktop only');
  const [signedOut, setSignedOut] = useState(false);
  useEffect(() => {
    if (!desktopMode) return;
    let current = true;
    setText('Checking');
    invoke('project_claude_account')
      .then((reply) => checkReply('project_claude_account', claudeAccountReply, reply))
      .then(
        (signedIn) => {
          if (!current) return;
          setText(claudeAccountText(signedIn));
          setSignedOut(signedIn === false);
        },
        () => {
          if (!current) return;
          setText('Status unavailable');
          setSignedOut(false);
        },
      );
    return () => {
      current = false;
    };
  }, [check]);
  return (
    <>
      <div className="settings-status-row" data-state={text}>
        <span>Claude CLI account</span>
        <span>{text}</span>
      </div>
      {signedOut ? (
        <p className="settings-row-help">
          Run <code>claude auth login</code> in Terminal. Check the connection again.
        </p>
      ) : null}
    </>
  );
}
