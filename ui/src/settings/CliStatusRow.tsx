// One agent program's CLI status row, in the settings dialog and in the footer's status popover:
// checked with a fresh lookup on mount and whenever `check` changes; the value also in `data-state`.
import { useEffect, useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { installSentence } from '../agent/turns/failure-text';
import { checkReply } from '../lib/replies';
import { cliState, cliStatusReply, type AgentProvider, type CliState } from './agent-readiness';

// `hint` "install" adds what to do when the program is missing or in a version the system cannot drive.
export function CliStatusRow({
  label,
  provider,
  check = 0,
  hint,
}: {
  label: string;
  provider: AgentProvider;
  check?: number;
  hint?: 'install';
}) {
  const [state, setState] = useState<CliState>(desktopMode ? 'Checking' : 'Desktop only');
  useEffect(() => {
    if (!desktopMode) return;
    let current = true;
    setState('Checking');
    invoke('project_cli_status', { provider, refresh: true })
      .then((reply) => checkReply('project_cli_status', cliStatusReply, reply))
      .then(
        (reply) => current && setState(cliState(reply)),
        () => current && setState('Unknown'),
      );
    return () => {
      current = false;
    };
  }, [provider, check]);
  const missing = hint === 'install' && (state === 'Unavailable' || state === 'Incompatible');
  return (
    <>
      <div className="settings-status-row" data-cli={provider} data-state={state}>
        <span>{label}</span> <span>{state}</span>
      </div>
      {missing ? <p className="settings-hint">{installSentence(provider)}</p> : null}
    </>
  );
}
