// One Mermaid block of a note, drawn as an image once the renderer has loaded.
import { useEffect, useState } from 'react';
import { mermaidLimit, renderMermaid } from './mermaid-renderer';

type Shown = { source: string; url: string | null; error: string | null };

export function MermaidPreview({ source }: { source: string }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const tooLong = source.length > mermaidLimit;

  useEffect(() => {
    if (tooLong) return;
    // A block that changes while rendering drops the older result.
    let current = true;
    renderMermaid(source).then(
      (url) => current && setShown({ source, url, error: null }),
      (error: unknown) => {
        const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
        if (current)
          setShown({
            source,
            url: null,
            error: message ? `Diagram unavailable. ${message}` : 'Check the Mermaid syntax.',
          });
      },
    );
    return () => {
      current = false;
    };
  }, [source, tooLong]);

  if (tooLong) {
    return (
      <p className="note-diagram-error" role="alert">
        This Mermaid block exceeds the 32,000 character preview limit.
      </p>
    );
  }
  if (!shown || shown.source !== source) return <p className="note-diagram-loading">Drawing diagram…</p>;
  if (shown.error !== null) {
    return (
      <p className="note-diagram-error" role="alert">
        {shown.error}
      </p>
    );
  }
  return (
    <div className="note-mermaid">
      <img src={shown.url ?? ''} alt="Mermaid diagram" />
    </div>
  );
}
