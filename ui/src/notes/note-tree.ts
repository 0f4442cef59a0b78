// A parsed note turned into the element tree the renderer shows: raw HTML dropped, outline headings
// marked with their source offsets, tables wrapped, diagrams and links handed to their own views.
import type { Element, ElementContent, Root as HastRoot, RootContent as HastContent } from 'hast';
import type { Code, Heading, Parents, Root, Table } from 'mdast';
import { defaultHandlers, toHast, type State } from 'mdast-util-to-hast';
import { openableUrl } from '../lib/open-url';
import { diagramLanguage } from './markdown';

export const mermaidTag = 'ampora-mermaid';
export const diagramTag = 'ampora-diagram';
export const linkTag = 'ampora-link';

function code(state: State, node: Code) {
  const source = node.value.replace(/\r?\n$/, '');
  if (node.lang === 'mermaid')
    return { type: 'element' as const, tagName: mermaidTag, properties: { source }, children: [] };
  if (node.lang === diagramLanguage)
    return { type: 'element' as const, tagName: diagramTag, properties: { source }, children: [] };
  return defaultHandlers.code(state, node);
}

function heading(state: State, node: Heading, parent: Parents | undefined) {
  const element = defaultHandlers.heading(state, node);
  const offset = node.position?.start.offset;
  if (parent?.type === 'root' && offset !== undefined)
    element.properties = { ...element.properties, dataSourceOffset: String(offset) };
  return element;
}

function table(state: State, node: Table) {
  return {
    type: 'element' as const,
    tagName: 'div',
    properties: { className: ['note-table-scroll'] },
    children: [defaultHandlers.table(state, node)],
  };
}

// Turns a link's (or an image's) target and content into what the view shows.
export type LinkRewrite = (target: string, children: ElementContent[], image: boolean) => ElementContent;

// Links and images: same-page links stay anchors, http, https and mailto go to the shell, anything
// else is plain text. An image becomes a link to its address.
function rewriteLinks(nodes: HastContent[] | ElementContent[], link: LinkRewrite): void {
  for (let index = 0; index < nodes.length; index += 1) {
    const node = nodes[index];
    if (node.type !== 'element') continue;
    if (node.tagName === 'img') {
      const alt = typeof node.properties.alt === 'string' && node.properties.alt ? node.properties.alt : 'Image';
      nodes[index] = link(String(node.properties.src ?? ''), [{ type: 'text', value: alt }], true);
      continue;
    }
    rewriteLinks(node.children, link);
    if (node.tagName === 'a') {
      const href = String(node.properties.href ?? '');
      if (href.startsWith('#')) continue;
      nodes[index] = link(href, node.children, false);
    }
  }
}

function linkTo(target: string, children: ElementContent[]): Element {
  const url = openableUrl(target);
  return url
    ? { type: 'element', tagName: linkTag, properties: { href: url }, children }
    : { type: 'element', tagName: 'span', properties: {}, children };
}

export function noteTree(tree: Root, link: LinkRewrite = linkTo): HastRoot {
  const hast = toHast(tree, { handlers: { code, heading, table } }) as HastRoot;
  rewriteLinks(hast.children, link);
  return hast;
}
