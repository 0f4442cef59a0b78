// The Codex account: signed in or out, signing in through the browser (read again every 2.5 s while
// that runs), and signing out after a confirmation.
import { useCallback, useEffect, useState } from 'react';
import { invoke } from '../bridge/bridge';
import { errorText } from '../lib/errors';
import { checkReply } from '../lib/replies';
import { codexAccountReply, type CodexAccount } from './agent-readiness';
import { SettingsAlert } from './SettingsAlert';

const pollMs = 2500;

export function CodexAccountForm({ check }: { check: number }) {
  const [account, setAccount] = useState<CodexAccount | null>(null);
  const [readFailed, setReadFailed] = useState(false);
  const [reads, setReads] = useState(0);
  const [working, setWorking] = useState(false);
  const [failure, setFailure] = useState('');
  const [confirming, setConfirming] = useState(false);

  const reread = useCallback(() => setReads((n) => n + 1), []);

  useEffect(() => {
    let current = true;
    invoke('project_codex_account')
      .then((reply) => checkReply('project_codex_account', codexAccountReply, reply))
      .then(
        (reply) => {
          if (!current) return;
          setAccount(reply);
          setReadFailed(false);
        },
        () => current && setReadFailed(true),
      );
    return () => {
      current = false;
    };
  }, [check, reads]);

  const signingIn = account?.signingIn === true;
  useEffect(() => {
    if (!signingIn) return;
    const timer = window.setTimeout(reread, pollMs);
    return () => window.clearTimeout(timer);
  }, [signingIn, account, reread]);

  const signIn = async () => {
    setWorking(true);
    setFailure('');
    try {
      await invoke('project_codex_sign_in');
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setWorking(false);
      reread();
    }
  };

  const signOut = async () => {
    setConfirming(false);
    setWorking(true);
    setFailure('');
    try {
      await invoke('project_codex_sign_out');
    } catch {
      setFailure('Could not sign out. Check the Codex connection and try again.');
    } finally {
      setWorking(false);
      reread();
    }
  };

  return (
    <div className="codex-account" aria-label="Codex account" role="group">
      {readFailed ? (
        <p className="settings-alert" role="alert">
          Could not check the Codex account. Check the CLI installation and try again.
        </p>
      ) : null}
      {!account ? (
        readFailed ? null : (
          <p className="settings-note">Checking Codex account…</p>
        )
      ) : account.signedIn ? (
        <div className="settings-status-row">
          <span>CLI account signed in</span>
          {confirming ? (
            <span className="settings-confirm" role="group" aria-label="Sign out of Codex">
              <span>Sign out of the Ampora Codex account?</span>
              <button type="button" className="bar-button" onClick={() => setConfirming(false)}>
                Cancel
              </button>
              <button type="button" className="bar-button" onClick={() => void signOut()}>
                Confirm sign out
              </button>
            </span>
          ) : (
            <button type="button" className="bar-button" disabled={working} onClick={() => setConfirming(true)}>
              Sign out of Codex
            </button>
          )}
        </div>
      ) : (
        <div className="settings-status-row">
          <span>CLI account signed out</span>
          <button type="button" className="bar-button" disabled={working || signingIn} onClick={() => void signIn()}>
            {working || signingIn ? 'Waiting for Codex sign-in…' : 'Sign in to Codex'}
          </button>
        </div>
      )}
      <SettingsAlert text={account?.signInError ?? ''} />
      <SettingsAlert text={failure} />
    </div>
  );
}
