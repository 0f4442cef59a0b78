// Shows Markdown read-only: GFM, front matter hidden, raw HTML off, Mermaid and Diagram previews,
// and the outline of top-level headings reported after each render.
import { useEffect, useMemo } from 'react';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import { toJsxRuntime, type Components } from 'hast-util-to-jsx-runtime';
import { DiagramPreview } from './DiagramPreview';
import { noteOutline, parseNote, type OutlineEntry } from './markdown';
import { MermaidPreview } from './MermaidPreview';
import { NoteLink } from './NoteLink';
import { diagramTag, linkTag, mermaidTag, noteTree } from './note-tree';

const components = {
  [mermaidTag]: MermaidPreview,
  [diagramTag]: DiagramPreview,
  [linkTag]: NoteLink,
} as unknown as Partial<Components>;

type Props = { markdown: string; onOutline?: (outline: OutlineEntry[]) => void };

export function NoteRenderer({ markdown, onOutline }: Props) {
  const parsed = useMemo(() => parseNote(markdown), [markdown]);
  const content = useMemo(
    () => toJsxRuntime(noteTree(parsed), { Fragment, jsx, jsxs, components, ignoreInvalidStyle: true }),
    [parsed],
  );
  useEffect(() => {
    onOutline?.(noteOutline(parsed));
  }, [parsed, onOutline]);
  return <div className="note-body">{content}</div>;
}
