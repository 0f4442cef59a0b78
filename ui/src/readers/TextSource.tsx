// A text original: its first 2 MiB as preformatted text. Markdown is shown as its source text too.
import { useEffect, useState } from 'react';
import { ExcerptView, ReaderNote } from './ExcerptView';
import { sourceTexts, textPreviewLimit } from './source-format';

type Loaded = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; text: string; truncated: boolean };

export function TextSource({ file, body }: { file: File; body: string }) {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  useEffect(() => {
    let live = true;
    setLoaded({ state: 'loading' });
    file
      .slice(0, textPreviewLimit)
      .text()
      .then(
        (text) => live && setLoaded({ state: 'ready', text, truncated: file.size > textPreviewLimit }),
        () => live && setLoaded({ state: 'failed' }),
      );
    return () => {
      live = false;
    };
  }, [file]);
  if (loaded.state === 'loading') return <ReaderNote text={sourceTexts.openingText} />;
  if (loaded.state === 'failed') return <ExcerptView reason={sourceTexts.textFailed} body={body} />;
  return (
    <div className="text-source">
      {loaded.truncated ? <p className="reader-note">{sourceTexts.truncated}</p> : null}
      <pre className="text-source-body">{loaded.text}</pre>
    </div>
  );
}
