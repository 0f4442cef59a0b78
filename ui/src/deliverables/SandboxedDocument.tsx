// An HTML or SVG deliverable in a frame with every sandbox restriction and the deliverable policy.
import { useEffect, useMemo, useState } from 'react';
import { errorText } from '../lib/errors';
import { library } from '../library/library';
import { sandboxedDocument } from './sandboxed-document';

type Props = { id: string; title: string; kind: 'html' | 'svg'; body: string; revision: string | null };

type Graphic = { key: string; text: string | null; error: string };

export function SandboxedDocument({ id, title, kind, body, revision }: Props) {
  const key = `${id}\n${revision ?? ''}`;
  const [graphic, setGraphic] = useState<Graphic | null>(null);

  useEffect(() => {
    if (kind !== 'svg') return;
    let current = true;
    library.readOriginal(id).then(
      async (file) => {
        const text = file ? await file.text() : null;
        if (current) setGraphic({ key, text, error: '' });
      },
      (error: unknown) => current && setGraphic({ key, text: null, error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [id, kind, key]);

  const source = kind === 'html' ? body : graphic?.key === key ? graphic.text : undefined;
  const document = useMemo(
    () => (typeof source === 'string' ? sandboxedDocument({ kind, text: source }) : null),
    [kind, source],
  );

  if (kind === 'svg' && graphic?.key !== key) return <p className="item-preview-note">Opening graphic…</p>;
  if (document === null) {
    return (
      <p className="item-preview-note" role="alert">
        {graphic?.error || 'The original graphic is unavailable.'}
      </p>
    );
  }
  // A new key rebuilds the frame when the item or its revision changes.
  return (
    <iframe
      key={key}
      className="item-preview-frame"
      title={title}
      sandbox=""
      referrerPolicy="no-referrer"
      srcDoc={document}
    />
  );
}
