// The open chat's session, reloaded on every "quillon-chat-updated"; a counter drops older replies.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../lib/errors';
import { windowEvents } from '../../registers/window-events';
import type { ChatSession } from '../sessions/schema';
import { sessions } from '../sessions/sessions';

export type LoadedSession = { session: ChatSession | null; loaded: boolean; error: string };

export function useSession(chatId: string): LoadedSession {
  const [state, setState] = useState<LoadedSession>({ session: null, loaded: false, error: '' });
  const counter = useRef(0);
  useEffect(() => {
    setState({ session: null, loaded: false, error: '' });
    const load = () => {
      const ticket = ++counter.current;
      sessions
        .readSession(chatId)
        .then((session) => ticket === counter.current && setState({ session, loaded: true, error: '' }))
        .catch(
          (error: unknown) =>
            ticket === counter.current && setState({ session: null, loaded: true, error: errorText(error) }),
        );
    };
    load();
    window.addEventListener(windowEvents.chatUpdated, load);
    window.addEventListener(windowEvents.profileItemsUpdated, load);
    return () => {
      counter.current += 1;
      window.removeEventListener(windowEvents.chatUpdated, load);
      window.removeEventListener(windowEvents.profileItemsUpdated, load);
    };
  }, [chatId]);
  return state;
}
