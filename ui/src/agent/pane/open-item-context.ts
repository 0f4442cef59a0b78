// Opens a deliverable of the chat's project in the app; given by the session view to the messages' links.
import { createContext } from 'react';

export const OpenItemContext = createContext<(id: string) => void>(() => undefined);
