// The program, model and approval-mode menu. The composer and the settings dialog's Agent section
// both use it: the caller owns the values and is told of each choice.
import { Popover } from '@base-ui/react/popover';
import { useEffect, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { useFocusClosing } from '../../lib/use-focus-closing';
import { errorText } from '../../lib/errors';
import type { Provider } from '../sessions/schema';
import { programNames } from '../turns/failure-text';
import type { AccessMode } from './chat-rules';
import { customModelId, modelLabel, models } from './models';
import { readCodexAccount, type CodexAccount } from './readiness';

export const modeLabels: Record<AccessMode, { short: string; long: string }> = {
  ask: { short: 'Ask to edit', long: 'Ask to edit · review edits and commands' },
  auto: { short: 'Auto-edit', long: 'Auto-edit · allow project edits' },
  bash: { short: 'Sandboxed Bash', long: 'Always allow sandboxed Bash · this chat on this device' },
  full: { short: 'Full access', long: 'Full access · allow commands, edits and external access' },
};

type Props = {
  provider: Provider;
  model: string | null;
  onProgram: (provider: Provider) => void;
  onModel: (model: string | null) => void;
  // Without these the menu offers no approval mode.
  mode?: AccessMode;
  onMode?: (mode: AccessMode) => void;
  modes?: readonly AccessMode[];
  // Shows the Codex account and its sign-in (desktop only).
  codexAccount?: boolean;
  failure?: string;
};

export function ModelMenu({
  provider,
  model,
  onProgram,
  onModel,
  mode,
  onMode,
  modes = ['ask', 'auto', 'bash', 'full'],
  codexAccount = false,
  failure,
}: Props) {
  const menu = useFocusClosing();
  const { setOpen } = menu;
  const [custom, setCustom] = useState('');
  const accepted = customModelId(custom);
  const chooseCustom = () => {
    if (!accepted) return;
    onModel(accepted);
    setCustom('');
    setOpen(false);
  };
  return (
    // A popover like the other menus: above its button inside the window, closed by Escape and by a
    // click outside.
    <Popover.Root open={menu.open} onOpenChange={setOpen}>
      <Popover.Trigger className="bar-button" aria-haspopup="menu" {...menu.part}>
        {modelLabel(provider, model)}
        {mode ? ` · ${modeLabels[mode].short}` : ''}
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Positioner side="top" align="start" sideOffset={6} collisionPadding={8} className="popover-positioner">
          <Popover.Popup
            className="popover-popup chat-menu-popup"
            role="menu"
            aria-label="Model and approval mode"
            {...menu.part}
          >
            <div className="chat-menu-programs" role="group" aria-label="Program">
              {(['claude', 'codex'] as const).map((program) => (
                <button
                  key={program}
                  type="button"
                  role="menuitemradio"
                  aria-checked={program === provider}
                  className="menu-item"
                  onClick={() => onProgram(program)}
                >
                  {programNames[program]}
                </button>
              ))}
            </div>
            <button
              type="button"
              role="menuitemradio"
              aria-checked={model === null}
              className="menu-item"
              onClick={() => (onModel(null), setOpen(false))}
            >
              {programNames[provider]} default
            </button>
            {models[provider].map((entry) => (
              <button
                key={entry.id}
                type="button"
                role="menuitemradio"
                aria-checked={model === entry.id}
                className="menu-item"
                onClick={() => (onModel(entry.id), setOpen(false))}
              >
                {entry.label}
              </button>
            ))}
            <div className="chat-menu-custom">
              <input
                aria-label="Custom model ID"
                placeholder="Custom model ID"
                value={custom}
                onChange={(event) => setCustom(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === 'Enter') {
                    event.preventDefault();
                    chooseCustom();
                  }
                }}
              />
              <button type="button" className="bar-button" disabled={!accepted} onClick={chooseCustom}>
                Use
              </button>
            </div>
            {mode && onMode ? (
              <div role="group" aria-label="Approval mode for this chat">
                <p className="chat-muted">Approval mode for this chat</p>
                {modes
                  .filter((candidate) => candidate !== 'bash' || provider === 'claude')
                  .map((candidate) => (
                    <button
                      key={candidate}
                      type="button"
                      role="menuitemradio"
                      aria-checked={mode === candidate}
                      className="menu-item"
                      onClick={() => onMode(candidate)}
                    >
                      {modeLabels[candidate].long}
                    </button>
                  ))}
              </div>
            ) : null}
            {codexAccount && provider === 'codex' ? <CodexAccountRow /> : null}
            {failure ? <p role="alert">{failure}</p> : null}
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

const signInPoll = 2_500;

function CodexAccountRow() {
  const [account, setAccount] = useState<CodexAccount | null>(null);
  const [failure, setFailure] = useState('');
  const [round, setRound] = useState(0);
  useEffect(() => {
    let live = true;
    readCodexAccount(invoke)
      .then((next) => live && setAccount(next))
      .catch((error: unknown) => live && setFailure(errorText(error)));
    return () => {
      live = false;
    };
  }, [round]);
  useEffect(() => {
    if (!account?.signingIn) return;
    const timer = setTimeout(() => setRound((now) => now + 1), signInPoll);
    return () => clearTimeout(timer);
  }, [account]);
  const signIn = () => {
    setFailure('');
    invoke('project_codex_sign_in', {})
      .then(() => setRound((now) => now + 1))
      .catch((error: unknown) => setFailure(errorText(error)));
  };
  return (
    <div className="chat-codex-account">
      {account?.signedIn ? (
        <p>Codex signed in</p>
      ) : account?.signingIn ? (
        <p>Waiting for Codex sign-in…</p>
      ) : (
        <button type="button" className="menu-item" onClick={signIn}>
          Sign in to Codex
        </button>
      )}
      {account?.signInError ? <p role="alert">{account.signInError}</p> : null}
      {failure ? <p role="alert">{failure}</p> : null}
    </div>
  );
}
