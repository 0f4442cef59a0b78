// "Chats": the project's chats, filtered by title.
import { useState } from 'react';
import type { ChatItem } from '../turns/turn-runner';

// `chats` is null until the library has arrived: until then none are known to be saved.
export function ChatHistory({
  chats,
  onChoose,
}: {
  chats: readonly ChatItem[] | null;
  onChoose: (id: string) => void;
}) {
  const [filter, setFilter] = useState('');
  if (!chats)
    return (
      <section className="chat-history" aria-label="Chats">
        <h4 className="bar-label">Chats</h4>
        <p className="chat-muted">Loading chats…</p>
      </section>
    );
  const shown = chats.filter((chat) => chat.title.toLowerCase().includes(filter.trim().toLowerCase()));
  return (
    <section className="chat-history" aria-label="Chats">
      <h4 className="bar-label">Chats</h4>
      {chats.length ? (
        <input
          type="search"
          aria-label="Filter chats"
          placeholder="Filter chats"
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
        />
      ) : null}
      {shown.length ? (
        <ul>
          {shown.map((chat) => (
            <li key={chat.id}>
              <button type="button" className="bar-button" onClick={() => onChoose(chat.id)}>
                {chat.title}
              </button>
            </li>
          ))}
        </ul>
      ) : (
        <p className="chat-muted">{chats.length ? 'No chats match your search.' : 'No saved chats.'}</p>
      )}
    </section>
  );
}
