import { describe, expect, it } from 'vitest';
import { noteOutline, parseNote } from './markdown';

const diagram = '<Diagram width="10" height="10">\n<rect x="1"/>\n\n<circle r="2"/>\n</Diagram>';

function diagramBlocks(source: string): string[] {
  return parseNote(source).children.flatMap((node) =>
    node.type === 'code' && node.lang === 'pellam-diagram' ? [node.value] : [],
  );
}

describe('Diagram blocks in Markdown', () => {
  it.each([
    ['bare, across a blank line', `Intro\n\n${diagram}\n\nAfter`, [diagram]],
    ['bare at the end of the text', `${diagram}  `, [diagram]],
    ['fenced', `\`\`\`pellam-diagram\n${diagram}\n\`\`\``, [diagram]],
    ['closing tag followed by text', `${diagram} trailing\n`, []],
    ['no closing tag', '<Diagram width="1" height="1">\n<rect/>\n', []],
    ['other HTML', '<div>\n</Diagram>\n', []],
  ])('%s', (_name, source, expected) => expect(diagramBlocks(source)).toEqual(expected));

  it('keeps the text after a bare diagram', () => {
    const tree = parseNote(`${diagram}\n\nAfter`);
    expect(tree.children.map((node) => node.type)).toEqual(['code', 'paragraph']);
  });
});

describe('noteOutline', () => {
  it('lists top-level headings with their offsets, after front matter', () => {
    const source = '---\ntitle: x\n---\n# One\n\n> # quoted\n\n- # listed\n\n## Two *em*\n';
    expect(noteOutline(parseNote(source))).toEqual([
      { name: 'One', depth: 1, offset: 17 },
      { name: 'Two em', depth: 2, offset: source.indexOf('## Two') },
    ]);
  });

  it('does not show front matter', () => {
    expect(parseNote('+++\na = 1\n+++\ntext').children.map((node) => node.type)).toEqual(['toml', 'paragraph']);
  });
});
