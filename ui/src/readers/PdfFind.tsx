// Find in PDF: a query over the text index, stepped through with Enter and Shift+Enter.
import { useEffect, useMemo, useState } from 'react';
import { findMatches, findStatus, stepMatch, type Match } from './pdf-find';
import type { PdfPageText } from './pdf-text';

type Props = { pages: ReadonlyMap<number, PdfPageText>; complete: boolean; onShow: (match: Match) => void };

export function PdfFind({ pages, complete, onShow }: Props) {
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState<number | null>(null);
  const matches = useMemo(() => findMatches(pages, query), [pages, query]);
  useEffect(() => setChosen(null), [query]);
  const current = chosen !== null && chosen < matches.length ? chosen : null;

  const step = (backward: boolean) => {
    const next = stepMatch(current, matches.length, backward);
    setChosen(next);
    if (next !== null) onShow(matches[next]);
  };

  return (
    <div className="pdf-find" role="search">
      <input
        type="search"
        className="pdf-find-field"
        aria-label="Find in PDF"
        placeholder="Find in PDF"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            step(event.shiftKey);
          } else if (event.key === 'Escape') {
            event.preventDefault();
            setQuery('');
          }
        }}
      />
      <button
        type="button"
        className="bar-button"
        aria-label="Previous match (Shift+Enter)"
        title="Previous match (Shift+Enter)"
        onClick={() => step(true)}
      >
        ‹
      </button>
      <button
        type="button"
        className="bar-button"
        aria-label="Next match (Enter)"
        title="Next match (Enter)"
        onClick={() => step(false)}
      >
        ›
      </button>
      {query.trim() ? (
        <span className="pdf-find-status" role="status">
          {findStatus(pages, complete, matches.length, current)}
        </span>
      ) : null}
      {current !== null ? (
        <button type="button" className="bar-button pdf-find-page" onClick={() => onShow(matches[current])}>
          Page {matches[current].page}
        </button>
      ) : null}
    </div>
  );
}
