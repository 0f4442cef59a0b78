// Asking the agent about something: the item attached to a new chat's draft with the prompt in its
// composer, then the Agent pane with the composer focused, also when the draft is already full.
import { useCallback, type RefObject } from 'react';
import { addToNewDraft } from '../agent/composer/drafts';
import type { AgentPaneHandle } from '../agent/pane/AgentPane';
import type { Pane } from '../layout/panes';

export const overLimitSentence = 'The new chat already has eight attachments. Remove one before adding this source.';

type Options = {
  projectId: string;
  agent: RefObject<AgentPaneHandle | null>;
  setOpenChat: (id: string) => void;
  showPane: (pane: Pane) => void;
  setError: (text: string) => void;
};

export function useAsk({ projectId, agent, setOpenChat, showPane, setError }: Options) {
  // Answers the sentence to show when the draft already holds eight attachments.
  const askAbout = useCallback(
    (itemId: string, prompt: string): string => {
      const added = addToNewDraft(projectId, itemId, prompt);
      setOpenChat('');
      agent.current?.startChat();
      showPane('chat');
      return added ? '' : overLimitSentence;
    },
    [projectId, agent, setOpenChat, showPane],
  );
  const askAboutSomething = useCallback(
    (itemId: string, prompt: string) => {
      const refused = askAbout(itemId, prompt);
      if (refused) setError(refused);
    },
    [askAbout, setError],
  );
  return { askAbout, askAboutSomething };
}
