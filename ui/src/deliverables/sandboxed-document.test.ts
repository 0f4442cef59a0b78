// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { deliverableExtension, deliverablePolicy, sandboxedDocument } from './sandboxed-document';

function reparse(text: string): Document {
  return new DOMParser().parseFromString(text, 'text/html');
}

describe('sandboxedDocument', () => {
  it('keeps text and styles of HTML and drops everything that loads or runs', () => {
    const html = `<html><head><base href="https://x/"><meta http-equiv="refresh" content="0;url=https://x"><link rel="stylesheet" href="https://x/a.css"><style>p{color:red}</style><script>alert(1)</script></head>
      <body><p>Hello</p><iframe src="https://x"></iframe><frame><object data="x"></object><embed src="x"><a href="https://x" ping="https://y">link</a>
      <svg><a xlink:href="https://x"><text>t</text></a><script>alert(2)</script></svg><map><area href="https://x"></map></body></html>`;
    const text = sandboxedDocument({ kind: 'html', text: html });
    expect(text.startsWith('<!doctype html>\n<html>')).toBe(true);
    const doc = reparse(text);
    expect(doc.querySelectorAll('base, link, script, iframe, frame, object, embed').length).toBe(0);
    expect(doc.querySelectorAll('meta[http-equiv]').length).toBe(1);
    const policy = doc.head.firstElementChild;
    expect([policy?.getAttribute('http-equiv'), policy?.getAttribute('content')]).toEqual([
      'Content-Security-Policy',
      deliverablePolicy,
    ]);
    expect(doc.querySelector('style')?.textContent).toBe('p{color:red}');
    expect(doc.querySelector('p')?.textContent).toBe('Hello');
    for (const anchor of Array.from(doc.querySelectorAll('a, area'))) {
      expect(anchor.getAttributeNames().filter((name) => /href|ping/.test(name))).toEqual([]);
    }
  });

  it('shows SVG through an image, never inline', () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script><circle r="4"/></svg>';
    const doc = reparse(sandboxedDocument({ kind: 'svg', text: svg }));
    const image = doc.querySelector('img');
    expect(image?.getAttribute('src')).toBe(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`);
    expect(image?.getAttribute('alt')).toBe('Deliverable graphic');
    expect(image?.getAttribute('style')).toBe('display:block;width:100%;height:auto');
    expect(doc.querySelectorAll('svg, script').length).toBe(0);
  });
});

describe('deliverableExtension', () => {
  it.each([
    ['Deliverables/a/report.HTML', 'Note', 'html'],
    ['Deliverables/chart.svg', 'HTML', 'svg'],
    [undefined, 'Note', 'note'],
    ['Deliverables/README', 'Markdown', 'markdown'],
  ])('%s, %s', (path, format, extension) => expect(deliverableExtension(path, format)).toBe(extension));
});
