// A note's Markdown read into a syntax tree: GFM and front matter, bare Diagram blocks turned into
// diagram code blocks, and the outline of its top-level headings.
import type { Code, Html, Root, RootContent } from 'mdast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { frontmatterFromMarkdown } from 'mdast-util-frontmatter';
import { gfmFromMarkdown } from 'mdast-util-gfm';
import { toString } from 'mdast-util-to-string';
import { frontmatter } from 'micromark-extension-frontmatter';
import { gfm } from 'micromark-extension-gfm';

export type OutlineEntry = { name: string; depth: number; offset: number };

export const diagramLanguage = 'pellam-diagram';
const closingTag = '</Diagram>';

export function parseNote(source: string): Root {
  const tree = fromMarkdown(source, {
    extensions: [gfm(), frontmatter(['yaml', 'toml'])],
    mdastExtensions: [gfmFromMarkdown(), frontmatterFromMarkdown(['yaml', 'toml'])],
  });
  liftDiagramBlocks(tree, source);
  return tree;
}

const endOf = (node: RootContent) => node.position?.end.offset ?? -1;

// Where the Diagram that opens at `start` ends, or -1 when its block is not one the dialect accepts.
function diagramEnd(source: string, start: number): number {
  if (!/^ {0,3}<Diagram[\s>]/.test(source.slice(start, start + 13))) return -1;
  const at = source.indexOf(closingTag, start);
  if (at < 0) return -1;
  const end = at + closingTag.length;
  const rest = /^[ \t]*(\r?\n|$)/.exec(source.slice(end));
  return rest ? end : -1;
}

// Raw HTML is not rendered, so a Diagram written bare in the note would vanish: the nodes it covers
// become one diagram code block, but only when a node ends exactly where its closing tag does.
function liftDiagramBlocks(tree: Root, source: string): void {
  const children = tree.children;
  for (let index = 0; index < children.length; index += 1) {
    const node = children[index];
    if (node.type !== 'html' || !(node as Html).value.startsWith('<Diagram')) continue;
    const start = node.position?.start.offset;
    if (start === undefined) continue;
    const end = diagramEnd(source, start);
    if (end < 0) continue;
    const lineEnd = end + (/^[ \t]*/.exec(source.slice(end))?.[0].length ?? 0);
    let last = index;
    while (last + 1 < children.length && endOf(children[last + 1]) <= lineEnd) last += 1;
    const covered = children.slice(index, last + 1);
    if (!covered.some((candidate) => endOf(candidate) === end || endOf(candidate) === lineEnd)) continue;
    const code: Code = {
      type: 'code',
      lang: diagramLanguage,
      meta: null,
      value: source.slice(start, end),
      position: { start: node.position!.start, end: covered[covered.length - 1].position!.end },
    };
    children.splice(index, covered.length, code);
  }
}

export function noteOutline(tree: Root): OutlineEntry[] {
  return tree.children.flatMap((node) =>
    node.type === 'heading' && node.position?.start.offset !== undefined
      ? [{ name: toString(node), depth: node.depth, offset: node.position.start.offset }]
      : [],
  );
}
