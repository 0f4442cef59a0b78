import type { Element, Root } from 'hast';
import { describe, expect, it } from 'vitest';
import { parseNote } from './markdown';
import { noteTree } from './note-tree';

function elements(node: Root | Element, found: Element[] = []): Element[] {
  for (const child of node.children) {
    if (child.type === 'element') {
      found.push(child);
      elements(child, found);
    }
  }
  return found;
}

const tags = (markdown: string) =>
  elements(noteTree(parseNote(markdown))).map((element) => [element.tagName, element.properties.href ?? null]);

describe('noteTree', () => {
  it.each([
    [
      '[a](https://example.org/x)',
      [
        ['p', null],
        ['ampora-link', 'https://example.org/x'],
      ],
    ],
    [
      '[a](mailto:someone@example.org)',
      [
        ['p', null],
        ['ampora-link', 'mailto:someone@example.org'],
      ],
    ],
    [
      '[a](javascript:alert(1))',
      [
        ['p', null],
        ['span', null],
      ],
    ],
    [
      '[a](file:///etc/passwd)',
      [
        ['p', null],
        ['span', null],
      ],
    ],
    [
      '[a](#part)',
      [
        ['p', null],
        ['a', '#part'],
      ],
    ],
    [
      '![](https://example.org/i.png)',
      [
        ['p', null],
        ['ampora-link', 'https://example.org/i.png'],
      ],
    ],
    ['<script>alert(1)</script>', []],
    [
      'www.example.org',
      [
        ['p', null],
        ['ampora-link', 'http://www.example.org/'],
      ],
    ],
  ])('%s', (markdown, expected) => expect(tags(markdown)).toEqual(expected));

  it('names an image link by its alt text, else "Image"', () => {
    const texts = (markdown: string) =>
      elements(noteTree(parseNote(markdown))).flatMap((element) =>
        element.children.flatMap((child) => (child.type === 'text' ? [child.value] : [])),
      );
    expect(texts('![Map](https://example.org/m.png)')).toEqual(['Map']);
    expect(texts('![](https://example.org/m.png)')).toEqual(['Image']);
  });

  it('marks top-level headings with their offset and wraps tables', () => {
    const tree = noteTree(parseNote('# A\n\n- ## B\n\n| x |\n|---|\n| 1 |\n'));
    const all = elements(tree);
    expect(all.find((element) => element.tagName === 'h1')?.properties.dataSourceOffset).toBe('0');
    expect(all.find((element) => element.tagName === 'h2')?.properties.dataSourceOffset).toBeUndefined();
    expect(all.find((element) => element.tagName === 'div')?.properties.className).toEqual(['note-table-scroll']);
  });

  it('hands mermaid and diagram blocks over without their final line break', () => {
    const all = elements(noteTree(parseNote('```mermaid\ngraph TD\n\n```\n')));
    expect(all[0]).toMatchObject({ tagName: 'ampora-mermaid', properties: { source: 'graph TD' } });
  });
});
