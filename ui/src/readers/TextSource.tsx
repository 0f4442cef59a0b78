// A text original: its first 2 MiB as preformatted text, or Markdown through the note renderer when
// the caller hands one in (else as its source text).
import { useEffect, useState, type ReactNode } from 'react';
import { ExcerptView, ReaderNote } from './ExcerptView';
import { sourceTexts, textPreviewLimit } from './source-format';

type Loaded = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; text: string; truncated: boolean };

export type MarkdownRenderer = (text: string) => ReactNode;

type Props = { file: File; body: string; markdown: MarkdownRenderer | null };

export function TextSource({ file, body, markdown }: Props) {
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
      {markdown ? markdown(loaded.text) : <pre className="text-source-body">{loaded.text}</pre>}
    </div>
  );
}
