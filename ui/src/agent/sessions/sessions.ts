// The page's one session store, over the library client and the browser database.
import { library } from '../../library/library';
import { fire, windowEvents } from '../../registers/window-events';
import { LocalRecords } from './local-records';
import { SessionStore } from './session-store';

export const localRecords = new LocalRecords();

export const sessions = new SessionStore(
  {
    readSession: (id, root) => library.readSession(id, root),
    currentRoot: () => library.currentRoot(),
    saveSession: (session, expected, root) => library.saveSession(session, expected, root),
    storeRecords: (rows) => library.storeRecords(rows),
    readOriginal: (id) => library.readOriginal(id),
  },
  localRecords,
  fire,
);

if (typeof window !== 'undefined') localRecords.listen(() => fire(windowEvents.profileItemsUpdated));
