// A chat message's Markdown through the note renderer's tree, with the chat's own link rules.
import { useContext, useMemo, useState, type MouseEvent, type ReactNode } from 'react';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import { toJsxRuntime, type Components } from 'hast-util-to-jsx-runtime';
import type { ElementContent } from 'hast';
import { DiagramPreview } from '../../notes/DiagramPreview';
import { parseNote } from '../../notes/markdown';
import { MermaidPreview } from '../../notes/MermaidPreview';
import { diagramTag, mermaidTag, noteTree } from '../../notes/note-tree';
import { openUrl } from '../../lib/open-url';
import { linkTarget, repairSpacedLinks, type LinkScope } from './message-links';
import { OpenItemContext } from './open-item-context';

const deliverableTag = 'ampora-deliverable-link';
const webTag = 'ampora-web-link';

function DeliverableLink({ 'data-id': id, children }: { 'data-id': string; children?: ReactNode }) {
  const open = useContext(OpenItemContext);
  return (
    <a
      href="#"
      className="chat-deliverable-link"
      onClick={(event: MouseEvent) => {
        event.preventDefault();
        open(id);
      }}
    >
      {children}
    </a>
  );
}

function WebLink({ href, children }: { href: string; children?: ReactNode }) {
  const [failed, setFailed] = useState(false);
  return (
    <>
      <a
        href={href}
        rel="noreferrer noopener"
        referrerPolicy="no-referrer"
        onClick={(event) => {
          event.preventDefault();
          setFailed(false);
          openUrl(href).catch(() => setFailed(true));
        }}
      >
        {children}
      </a>
      {failed ? <span role="alert"> Could not open the link.</span> : null}
    </>
  );
}

const components = {
  [mermaidTag]: MermaidPreview,
  [diagramTag]: DiagramPreview,
  [deliverableTag]: DeliverableLink,
  [webTag]: WebLink,
} as unknown as Partial<Components>;

export function MessageMarkdown({ text, scope }: { text: string; scope: LinkScope }) {
  const content = useMemo(() => {
    const rewrite = (target: string, children: ElementContent[], image: boolean): ElementContent => {
      if (image) return { type: 'element', tagName: 'span', properties: {}, children };
      const resolved = linkTarget(target, scope);
      if (resolved.kind === 'deliverable')
        return { type: 'element', tagName: deliverableTag, properties: { dataId: resolved.id }, children };
      if (resolved.kind === 'web')
        return { type: 'element', tagName: webTag, properties: { href: resolved.url }, children };
      return { type: 'element', tagName: 'span', properties: {}, children };
    };
    return toJsxRuntime(noteTree(parseNote(repairSpacedLinks(text)), rewrite), {
      Fragment,
      jsx,
      jsxs,
      components,
      ignoreInvalidStyle: true,
    });
  }, [text, scope]);
  return <div className="note-body chat-markdown">{content}</div>;
}
